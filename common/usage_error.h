// usage_error_text() now lives in the argument parser's header.
#pragma once

#include "common/options.h"
