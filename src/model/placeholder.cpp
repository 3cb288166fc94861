// API records live in this library; this file keeps it non-empty until they do.
