// File copies of the storage code, done in-process: a copy either replaces its target whole or
// leaves it as it was.
#pragma once

// Copies src to dst through a temporary file beside dst that is flushed to the disk and then
// renamed over dst. False, with errno set and dst untouched, when any step fails.
bool dm_copy_file(const char *src, const char *dst);
