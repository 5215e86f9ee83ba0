// The rows of the reader's benchmark.
static const char *const rows[] = {"a list of many items", "items: one long word"};
