#pragma once
// Array lengths a pooled list asks the pool for; shared by every element type.
namespace zorvan::detail {

struct BufferPlan {
    int minLength;      // shortest array that will do
    int desiredLength;  // length of a freshly allocated array
    bool strict;        // only an array of exactly minLength will do
};

// currentLength is -1 when the list has no array yet. Throws std::length_error when the
// request does not fit an int.
BufferPlan PlanBuffer(bool expand, int currentLength, long long min);

// True when n AND (n - 1) is 0, so 0 counts as well.
constexpr bool IsPowerOfTwo(int n) { return (n & (n - 1)) == 0; }

}  // namespace zorvan::detail
