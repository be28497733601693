// Stand-in for the INI-file kit of the module: the read of one key of a small configuration file
// as text. Off the module the device service reads the USB composition script with it.
//
// The file is read line by line (any line length, "\n" or "\r\n" ends):
//   - blank lines and lines whose first non-blank character is ';' or '#' are skipped;
//   - a line "[name]" starts the section "name"; lines before the first section belong to the
//     section "" (an empty or NULL section argument names it);
//   - "key=value": key and value are cut at the first '=' and trimmed of blanks. A value that
//     starts with '"' runs to the next '"' and loses both quotes; any other value ends before a
//     ';' or '#' that follows a blank (an inline comment);
//   - lines without '=' are ignored; section and key names match without regard to case, and
//     the first matching line wins.
#pragma once

// Copies the value of key in section of the file into buffer (size bytes, NUL-terminated, a
// longer value is cut), or default_value (NULL counts as "") when the file, the section or the
// key is missing. Returns the number of characters stored; 0 without buffer or with size < 1.
int ini_gets(const char *section, const char *key, const char *default_value, char *buffer,
             int size, const char *filename);
