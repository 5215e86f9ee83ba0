#pragma once

// Types and constants only: no function of this header is called directly.
#include <sqlcipher/sqlite3.h>

#include <QString>

// The SQLCipher functions the driver calls, taken from a private copy of libsqlcipher.
//
// The system SQLite (brought in by QtWebKit) exports the same sqlite3_* names; whichever library
// is loaded first globally would serve both. SQLCipher is therefore loaded with RTLD_LOCAL and
// RTLD_DEEPBIND and reached only through this table.
class SqlCipherApi
{
public:
    // The process-wide table; loads the library on first use. Thread-safe. The library stays
    // loaded until the process ends.
    static const SqlCipherApi &instance();

    bool isLoaded() const { return m_handle != nullptr; }
    // Why loading failed, as the dynamic loader put it; empty when loaded.
    QString errorString() const { return m_errorString; }

    decltype(&sqlite3_open_v2) open_v2 = nullptr;
    // Declared by sqlite3.h only for codec builds.
    int (*key)(sqlite3 *db, const void *key, int keyBytes) = nullptr;
    decltype(&sqlite3_busy_handler) busy_handler = nullptr;
    decltype(&sqlite3_close_v2) close_v2 = nullptr;
    decltype(&sqlite3_errmsg) errmsg = nullptr;
    decltype(&sqlite3_exec) exec = nullptr;
    decltype(&sqlite3_total_changes) total_changes = nullptr;
    decltype(&sqlite3_last_insert_rowid) last_insert_rowid = nullptr;
    decltype(&sqlite3_update_hook) update_hook = nullptr;
    decltype(&sqlite3_rollback_hook) rollback_hook = nullptr;
    decltype(&sqlite3_commit_hook) commit_hook = nullptr;
    decltype(&sqlite3_get_autocommit) get_autocommit = nullptr;
    decltype(&sqlite3_set_authorizer) set_authorizer = nullptr;

    decltype(&sqlite3_prepare_v2) prepare_v2 = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    decltype(&sqlite3_reset) reset = nullptr;
    decltype(&sqlite3_step) step = nullptr;

    decltype(&sqlite3_bind_parameter_count) bind_parameter_count = nullptr;
    decltype(&sqlite3_bind_parameter_index) bind_parameter_index = nullptr;
    decltype(&sqlite3_bind_null) bind_null = nullptr;
    decltype(&sqlite3_bind_int64) bind_int64 = nullptr;
    decltype(&sqlite3_bind_double) bind_double = nullptr;
    decltype(&sqlite3_bind_text) bind_text = nullptr;
    decltype(&sqlite3_bind_blob) bind_blob = nullptr;

    decltype(&sqlite3_column_count) column_count = nullptr;
    decltype(&sqlite3_column_name) column_name = nullptr;
    decltype(&sqlite3_column_decltype) column_decltype = nullptr;
    decltype(&sqlite3_column_type) column_type = nullptr;
    decltype(&sqlite3_column_int64) column_int64 = nullptr;
    decltype(&sqlite3_column_double) column_double = nullptr;
    decltype(&sqlite3_column_text) column_text = nullptr;
    decltype(&sqlite3_column_blob) column_blob = nullptr;
    decltype(&sqlite3_column_bytes) column_bytes = nullptr;

private:
    SqlCipherApi();
    Q_DISABLE_COPY(SqlCipherApi)

    bool resolveAll(void *handle);
    template <typename Function>
    bool resolve(void *handle, const char *name, Function &function);

    void *m_handle = nullptr;
    QString m_errorString;
};
