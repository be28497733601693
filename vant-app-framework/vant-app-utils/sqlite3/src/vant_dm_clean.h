// Factory clean of the data-manager store: removes the primary, backup and journal files, after
// keeping, when asked, a dated and numbered copy of the primary in the backup directory
// "/mnt/vendor/nvdata/" ("YYYY-MM-DD_hh_mm_ss.db<n>", n from 1, the oldest first; at most three
// copies are kept). The default-item database stays.
#pragma once

// The clean operation, under the backend mutex. 0 when all three files were removed; -1 when the
// copy could not be made (then nothing is removed) or a file could not be removed (the files after
// it stay).
int dm_sqlite_clean(int backup);

const char *dm_sqlite_backup_dir(void);
