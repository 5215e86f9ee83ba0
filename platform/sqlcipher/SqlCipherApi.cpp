/*
 * Loads the private SQLCipher library once per process and fills SqlCipherApi's table of function
 * pointers by name through dlsym. The constructor opens the library, then resolveAll looks up
 * every symbol in turn. The handle is kept only when all of them resolve. Otherwise it stays null,
 * so isLoaded() reports false and errorString() holds the loader's message for the step that
 * failed.
 */
#include "SqlCipherApi.h"

#include <dlfcn.h>

namespace {

#ifdef KOV_SANITIZED
// The sanitizers' runtime refuses RTLD_DEEPBIND; their builds (tests/fuzz) load no other SQLite.
constexpr int kOwnSymbolsFirst = 0;
#else
constexpr int kOwnSymbolsFirst = RTLD_DEEPBIND;
#endif

} // namespace

// The function-local static is built on the first call, and C++ runs that construction only once
// even when several threads call at the same time.
const SqlCipherApi &SqlCipherApi::instance()
{
    static const SqlCipherApi api;
    return api;
}

SqlCipherApi::SqlCipherApi()
{
    // RTLD_DEEPBIND: SQLCipher's calls into its own public functions must stay inside it even
    // when the system SQLite already sits in the global scope.
    void *handle = dlopen("libsqlcipher.so.0", RTLD_NOW | RTLD_LOCAL | kOwnSymbolsFirst);
    // The handle stays null, so isLoaded() reports false and the driver refuses to open with this
    // text.
    if (!handle) {
        m_errorString = QString::fromLocal8Bit(dlerror());
        return;
    }
    // A library that lacks any one symbol is closed again rather than kept half usable.
    if (!resolveAll(handle)) {
        dlclose(handle);
        return;
    }
    // The handle is set last, so a true isLoaded() means every pointer in the table resolved.
    m_handle = handle;
}

bool SqlCipherApi::resolveAll(void *handle)
{
    // The && chain stops at the first name that fails, so errorString() names that symbol. A new
    // pointer member needs its own line here, or it stays null.
    return resolve(handle, "sqlite3_open_v2", open_v2)
        && resolve(handle, "sqlite3_key", key)
        && resolve(handle, "sqlite3_busy_handler", busy_handler)
        && resolve(handle, "sqlite3_close_v2", close_v2)
        && resolve(handle, "sqlite3_errmsg", errmsg)
        && resolve(handle, "sqlite3_exec", exec)
        && resolve(handle, "sqlite3_total_changes", total_changes)
        && resolve(handle, "sqlite3_last_insert_rowid", last_insert_rowid)
        && resolve(handle, "sqlite3_update_hook", update_hook)
        && resolve(handle, "sqlite3_rollback_hook", rollback_hook)
        && resolve(handle, "sqlite3_commit_hook", commit_hook)
        && resolve(handle, "sqlite3_get_autocommit", get_autocommit)
        && resolve(handle, "sqlite3_set_authorizer", set_authorizer)
        && resolve(handle, "sqlite3_prepare_v2", prepare_v2)
        && resolve(handle, "sqlite3_finalize", finalize)
        && resolve(handle, "sqlite3_reset", reset)
        && resolve(handle, "sqlite3_step", step)
        && resolve(handle, "sqlite3_bind_parameter_count", bind_parameter_count)
        && resolve(handle, "sqlite3_bind_parameter_index", bind_parameter_index)
        && resolve(handle, "sqlite3_bind_null", bind_null)
        && resolve(handle, "sqlite3_bind_int64", bind_int64)
        && resolve(handle, "sqlite3_bind_double", bind_double)
        && resolve(handle, "sqlite3_bind_text", bind_text)
        && resolve(handle, "sqlite3_bind_blob", bind_blob)
        && resolve(handle, "sqlite3_column_count", column_count)
        && resolve(handle, "sqlite3_column_name", column_name)
        && resolve(handle, "sqlite3_column_decltype", column_decltype)
        && resolve(handle, "sqlite3_column_type", column_type)
        && resolve(handle, "sqlite3_column_int64", column_int64)
        && resolve(handle, "sqlite3_column_double", column_double)
        && resolve(handle, "sqlite3_column_text", column_text)
        && resolve(handle, "sqlite3_column_blob", column_blob)
        && resolve(handle, "sqlite3_column_bytes", column_bytes);
}

template <typename Function>
bool SqlCipherApi::resolve(void *handle, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
    // dlerror() reports only the most recent failure, so it is read right after the dlsym that
    // failed.
    if (!function)
        m_errorString = QString::fromLocal8Bit(dlerror());
    return function != nullptr;
}
