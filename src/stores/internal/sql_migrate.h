// The versioned migration of dev.db, internal to the stores folder. Each step
// runs in one transaction that also records the step's new version; a failing
// step is rolled back, logged, and the migration stops there so that the next
// open retries it. A change that is already present (a column or table that
// exists) counts as done.
#pragma once
#include <cstddef>
#include <cstdint>

class IPCSqlContext;

// Test hook: when set, a migration statement whose text contains the hook's
// text fails as if SQLite had refused it.
void devdb_set_migration_fault(const char* statement_part);
// Test hook: forgets the schema kept from the process's first new file, so
// that the next new file is made by the steps again.
void devdb_forget_new_file_schema();

class DevDbMigration {
 public:
  explicit DevDbMigration(IPCSqlContext* store) : store_(store) {}
  // Runs the steps from version on; the version reached.
  int32_t Run(int32_t version);

  // A new file (no table, version 0): the steps make the process's first one;
  // KeepNewFileSchema then keeps the creation statements they left in the
  // file, and CreateLikeFirstNewFile gives every later new file of the process
  // exactly those statements and the current version in one transaction
  // instead of replaying each step. 0 when made; -1 when nothing is kept yet
  // or a statement failed (rolled back: the steps make the file then).
  int CreateLikeFirstNewFile();
  void KeepNewFileSchema();

  // The widening of a ChannelsHidden text with halves of h characters (h at
  // most 256): a text shorter than h, or exactly 512 wide, stays; any other
  // becomes 512 characters with its first h at 0, its next h (as far as it
  // reaches) at 256 and '0' elsewhere. out takes 513 bytes.
  static void WidenChannelsHidden(const char* text, int32_t h, char* out, size_t cap);

 private:
  int Step(int32_t n);
  int Exec(const char* sql);
  bool TableExists(const char* table);
  bool ColumnExists(const char* table, const char* column);
  // Adds the missing ones of the columns ("Name TYPE" each); when any was added
  // runs fill (may be null). 0, or -1.
  int AddColumns(const char* table, const char* const* columns, int n, const char* fill);
  // The columns step n adds (one table after another); 0, or -1 at the first failure.
  int AddStepColumns(int32_t n);
  int CopyPresetTable();
  int RenamePresetPictures();
  int WidenAllChannelsHidden(int32_t h);
  int MoveOrderTable();
  int RebuildGroupTable();

  IPCSqlContext* store_;
};
