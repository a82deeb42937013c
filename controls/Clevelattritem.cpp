#include "Clevelattritem.h"

// The record is all inline; this unit keeps the one-pair-per-class layout.
