// One global int, zero-initialised as any namespace-scope int without initialiser.
int qv_media_placeholder;
