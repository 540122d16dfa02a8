// Replaced by the editor widget.
