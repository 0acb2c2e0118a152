/*
 * Searches, edits, joins and splits ordered lists of texts. Indices pass through NormalizeIndex,
 * where negative ones count back from the end and -1 is the place after the last item; ranges stop
 * before their end. The finds of a single text wrap it in a one-item pattern and share the
 * sequence searches, which test places with MatchesAt. SplitAt keeps empty pieces and adds to the
 * array, while Tokenize clears its output first and drops empty pieces except the last.
 */
#include "vykSys/text/StringArray.h"

#include <cstring>
#include <utility>

namespace {

// The pattern of one text, which the finds of a single text look for.
StringArray PatternOf(const vyk::String& text)
{
    StringArray pattern;
    pattern.Add(text);
    return pattern;
}

} // namespace

// With 3 items, -1 gives 3, -2 gives 2, -4 and below give 0, and 7 gives 3. The result can equal
// the count, so check it before reading an item there.
int32_t StringArray::NormalizeIndex(int32_t index) const
{
    int32_t count = Count();
    if (index < 0)
        index = index < -count - 1 ? 0 : index + count + 1;
    return index > count ? count : index;
}

vyk::String StringArray::At(int32_t index) const
{
    index = NormalizeIndex(index);
    return index < Count() ? (*this)[index] : vyk::String();
}

vyk::String StringArray::First() const
{
    return At(0);
}

// In an empty array -2 becomes 0, which At answers with an empty text.
vyk::String StringArray::Last() const
{
    return At(-2);
}

vyk::String* StringArray::ItemAddress(int32_t index)
{
    return begin() + NormalizeIndex(index);
}

void StringArray::Insert(int32_t index, const vyk::String& text)
{
    Array::Insert(NormalizeIndex(index), text);
}

void StringArray::InsertArray(int32_t index, const StringArray& other)
{
    // A copy, so that an array can be inserted into itself.
    const StringArray inserted(other);
    // Fixed once, before the count grows: with -1 kept as it is, index + i would be 0 for the
    // second item and put it in front.
    index = NormalizeIndex(index);
    Reserve(Count() + inserted.Count());
    for (int32_t i = 0; i < inserted.Count(); ++i)
        Array::Insert(index + i, inserted[i]);
}

void StringArray::Remove(int32_t start, int32_t end)
{
    start = NormalizeIndex(start);
    end = NormalizeIndex(end);
    if (start >= end)
        return;
    // The tail moves down from low to high, so no item is overwritten before it has moved.
    // Removing 1 to 3 of 5 items puts items 3 and 4 at 1 and 2, then drops the last two places.
    vyk::String* items = begin();
    int32_t removed = end - start;
    for (int32_t i = end; i < Count(); ++i)
        items[i - removed] = std::move(items[i]);
    for (int32_t i = 0; i < removed; ++i)
        RemoveLast();
}

vyk::String StringArray::Join(int32_t start, int32_t end, char separator) const
{
    start = NormalizeIndex(start);
    end = NormalizeIndex(end);
    vyk::String joined;
    for (int32_t i = start; i < end; ++i) {
        if (i > start)
            joined.AppendFill(1, separator);
        joined += (*this)[i];
    }
    return joined;
}

bool StringArray::MatchesAt(const StringArray& pattern, int32_t index) const
{
    if (index < 0 || index > Count() - pattern.Count())
        return false;
    for (int32_t i = 0; i < pattern.Count(); ++i) {
        if (!((*this)[index + i] == pattern[i]))
            return false;
    }
    return true;
}

int32_t StringArray::FindSequence(const StringArray& pattern, int32_t start) const
{
    for (int32_t i = NormalizeIndex(start); i + pattern.Count() <= Count(); ++i) {
        if (MatchesAt(pattern, i))
            return i;
    }
    return -1;
}

int32_t StringArray::Find(const vyk::String& text, int32_t start) const
{
    return FindSequence(PatternOf(text), start);
}

int32_t StringArray::FindLastSequence(const StringArray& pattern, int32_t start) const
{
    // start is the highest index where a match may begin. With 5 items and a pattern of 2, -1
    // becomes 5 and is cut to 3; a pattern longer than the array makes last negative and gives -1.
    int32_t last = Count() - pattern.Count();
    start = NormalizeIndex(start);
    for (int32_t i = start < last ? start : last; i >= 0; --i) {
        if (MatchesAt(pattern, i))
            return i;
    }
    return -1;
}

int32_t StringArray::FindLast(const vyk::String& text, int32_t start) const
{
    return FindLastSequence(PatternOf(text), start);
}

bool StringArray::operator==(const StringArray& other) const
{
    return Count() == other.Count() && MatchesAt(other, 0);
}

bool StringArray::operator<(const StringArray& other) const
{
    for (int32_t i = 0; i < Count() && i < other.Count(); ++i) {
        int order = (*this)[i].Compare(other[i].CText());
        if (order != 0)
            return order < 0;
    }
    return Count() < other.Count();
}

StringArray& StringArray::operator+=(const StringArray& other)
{
    InsertArray(-1, other);
    return *this;
}

StringArray operator+(const StringArray& first, const StringArray& second)
{
    StringArray joined(first);
    joined += second;
    return joined;
}

void StringArray::SplitAt(const vyk::String& text, const vyk::String& separators)
{
    // FindFirstOf gives 0 for an empty set whatever p is, so the loop below would not end.
    if (separators.IsEmpty()) {
        Add(text);
        return;
    }
    uint32_t length = text.Length();
    // p may equal the length: "a," gives "a" and an empty piece, and an empty text gives one empty
    // piece.
    for (uint32_t p = 0; p <= length;) {
        uint32_t a = text.FindFirstOf(separators.CText(), separators.Length(), p);
        if (a == vyk::String::kNotFound)
            a = length;
        Add(vyk::String::Substring(text, p, a - p));
        p = a + 1;
    }
}

// text is taken by value, so it may be an item of pieces, which is cleared first. Splitting
// "a,,b," at commas gives "a", "b" and an empty last piece.
void Tokenize(vyk::String text, StringArray& pieces, const char* separators)
{
    pieces.Clear();
    // The pieces are cut out from a moving start: removing each piece from the front of the text would
    // copy the rest every time, in time square to the text's length.
    uint32_t start = 0;
    if (*separators != '\0') {
        for (uint32_t b; (b = text.FindFirstOfCText(separators, start)) != vyk::String::kNotFound; start = b + 1) {
            if (b > start)
                pieces.Add(vyk::String::Substring(text, start, b - start));
        }
    }
    pieces.Add(vyk::String::Substring(text, start, text.Length() - start));
}
