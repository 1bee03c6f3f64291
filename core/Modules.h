#pragma once
// Back-ends that few sessions use (and whose libraries cost every start-up)
// live in shared modules beside the program, loaded when first used.
#include <QFunctionPointer>
#include <QString>

// The entry `symbol` of the module `name` ("compoundfile" is
// libtallyra_compoundfile.so), loaded once and kept. Nullptr when it cannot be
// loaded; `error` then says why in words an adviser can pass on.
QFunctionPointer ResolveModuleEntry(const char *name, const char *symbol, QString *error);

// The entry as a typed function pointer.
template <typename F>
F ModuleEntry(const char *name, const char *symbol, QString *error)
{
    return reinterpret_cast<F>(ResolveModuleEntry(name, symbol, error));
}
