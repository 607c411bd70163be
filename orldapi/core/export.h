// Export macro: marks the public API of the shared library; everything else stays hidden.
#pragma once

#if defined(ORLDAPI_STATIC)
#define ORLDAPI_API
#elif defined(ORLDAPI_BUILDING)
#define ORLDAPI_API __attribute__((visibility("default")))
#else
#define ORLDAPI_API __attribute__((visibility("default")))
#endif
