#include "store/van_exception.h"
