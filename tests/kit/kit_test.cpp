#include "kit/kit.h"

#include <gtest/gtest.h>
