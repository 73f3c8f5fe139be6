// State shared by every function of one library copy.
#include "trk.h"

#include <bit>

// Defined for this copy's constant only; see trk.h.
const char TRK_STRLEN_SYMBOL(MAX_STRLEN) = 1;
char err_msg[MAX_STRLEN + 1];
int use_matlab = 0;
float NaN = std::bit_cast<float>(0x7FC00000u);
