#include "platform/trace.h"

const std::array<ErrorName, 107> ErrorNameTable{};
void _trace(const char*) {}
void SetTraceListener(TraceListener) {}
bool _errorname(int32_t, char*, std::size_t) { return false; }
int _traceerror(int32_t, const char*) { return 0; }
int _tracecode(int32_t, int) { return 0; }
int _format(char* out, std::size_t size, const char*, ...) { if (size) out[0] = 0; return 0; }
int _strequal(const char*, const char*) { return 0; }
int _strcopy(char* d, std::size_t size, const char*) { if (size) d[0] = 0; return 0; }
int _strlength(const char*) { return 0; }
bool _appenderror(const char*) { return false; }
