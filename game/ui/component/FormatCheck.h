#pragma once

// Whether a printf format taken from a string table may be given arguments of the kinds: one letter per
// argument, in order, 'd' for an int, 'f' for a double, 's' for a text. Each conversion of the format,
// and each '*' width or precision, must take the next argument of its kind; a format may leave trailing
// arguments unused. Conversions that write memory or read a pointer (%n, %p), positional arguments,
// length modifiers other than 'l' on a floating conversion, and a format ending inside a conversion never
// match: a translated text must not be able to read an argument it was not given.
bool FormatMatchesArguments(const char* format, const char* argumentKinds);
