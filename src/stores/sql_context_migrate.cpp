// The store's entry to the migration of dev.db (stores/internal/sql_migrate.h).
#include "stores/sql_context.h"

#include "stores/internal/sql_migrate.h"
#include "util/sem.h"

int IPCSqlContext::Migrate() {
  SemGuard g(&store_mutex_);
  const int32_t version = ReadVersion();
  // A newer file is used as it is.
  if (version >= kDevDbVersion) return 0;
  DevDbMigration(this).Run(version);
  return 0;
}
