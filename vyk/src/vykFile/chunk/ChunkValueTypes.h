#pragma once

// The value types that chunk files carry, declared for the chunk reader and writer, which take them by
// reference only.

class WString;

namespace vyk {

class String;
class Symbol;
class SymbolTable;
struct Box;
struct Vec3;
struct Vec4;

} // namespace vyk
