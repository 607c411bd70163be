// The whole public API of the debugger library: include this one header.
#pragma once

#include "orldapi/core/class_object.h"
#include "orldapi/core/date.h"
#include "orldapi/core/deep_copy.h"
#include "orldapi/core/error.h"
#include "orldapi/core/value.h"
#include "orldapi/core/value_text.h"
#include "orldapi/items/dbg_item.h"
#include "orldapi/items/dbg_list.h"
#include "orldapi/items/item_collection.h"
#include "orldapi/platform/platform.h"
#include "orldapi/session/breakpoint_record.h"
#include "orldapi/session/debug_api.h"
#include "orldapi/session/kernel.h"
