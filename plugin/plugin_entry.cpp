// The plug-in file's own translation unit; the descriptor and every entry come from the
// plug-in's code, which is linked whole into this library.
