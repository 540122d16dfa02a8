// Replaced by the command tables.
