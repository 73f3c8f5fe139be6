// State shared by every function of one library copy.
#include "trk.h"

#include <bit>

char err_msg[MAX_STRLEN + 1];
int use_matlab = 0;
float NaN = std::bit_cast<float>(0x7FC00000u);
