// Makes a cell array safe for display: no empty entries, no one-character
// texts.
#ifndef LIMN_SMALL_CHARCELLS_H
#define LIMN_SMALL_CHARCELLS_H

#include <mex.h>

// Replaces, in `copy`, every entry whose counterpart in `original` is an
// empty or one-character text, or an empty numeric or logical array.
// `copy` must be a duplicate of `original`.
void tidy_cell_entries(const mxArray *original, mxArray *copy);

#endif
