// Reference counting, growable arrays and the string-keyed hash tables.
#include <gtest/gtest.h>

#include "Rtl/Array.h"
#include "Rtl/HashKeyStr.h"
#include "Rtl/RefObject.h"

namespace {

// Bumps the caller's counter in its destructor, so a test can see the exact release that destroys
// the object.
struct Counted : CRefObject {
    explicit Counted(int* destroyed) : m_destroyed(destroyed) {}
    ~Counted() override { ++*m_destroyed; }
    int* m_destroyed;
};

TEST(RefObject, LastReleaseDestroys)
{
    int destroyed = 0;
    auto* object = new Counted(&destroyed);
    // A new object starts with the creator's single reference, and AddRef and Release return the
    // count after the change.
    EXPECT_EQ(object->GetRefCount(), 1u);
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    // The release that reaches zero destroys the object, so it must not be touched after this
    // line.
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(RefObject, HolderSharesAndReleases)
{
    int destroyed = 0;
    {
        // Adopt takes over the construction reference without adding one, so the copy below brings
        // the count to 2 and not 3.
        TRef<Counted> first = TRef<Counted>::Adopt(new Counted(&destroyed));
        TRef<Counted> second = first;
        EXPECT_EQ(first->GetRefCount(), 2u);
        first.Reset();
        EXPECT_EQ(destroyed, 0);
    }
    // Leaving the scope drops second, which holds the last reference.
    EXPECT_EQ(destroyed, 1);
}

TEST(Array, GrowsByStepAndKeepsOrder)
{
    // With a growth step of 16, the 17th Add outgrows the first block and capacity becomes 32.
    TArray<int> array(16);
    for (int i = 0; i < 17; ++i)
        array.Add(i);
    EXPECT_EQ(array.Capacity(), 32u);
    // RemoveAt shifts the later elements down, so the value 4 moves to index 3.
    array.RemoveAt(3);
    EXPECT_EQ(array.Count(), 16u);
    EXPECT_EQ(array[3], 4);
    array.Insert(0, 99);
    EXPECT_EQ(array[0], 99);
    EXPECT_EQ(array[1], 0);
    // An index past the end appends, so 7 becomes the last element.
    array.Insert(1000, 7);
    EXPECT_EQ(array[array.Count() - 1], 7);
}

struct Named : THashKeyStr {
    Named(const char* key, int v) : THashKeyStr(key), value(v) {}
    int value;
};

TEST(HashKeyStr, CaseRulesAndOldestFirst)
{
    // The three keys differ only in letter case.
    Named a("Texture", 1), b("texture", 2), c("TEXTURE", 3);
    // The case-folding comparator gives a and b the same key, so both sit in one chain.
    THashTable<Named, THashKeyStrCmpI> folded(4);
    folded.Insert(&a);
    folded.Insert(&b);
    ASSERT_NE(folded.Find("TeXtUrE"), nullptr);
    EXPECT_EQ(folded.Find("TeXtUrE")->value, 1);  // oldest entry of the chain wins
    // Once a is removed, b is the only match left for any spelling.
    folded.Remove(&a);
    EXPECT_EQ(folded.Find("TEXTURE")->value, 2);

    // The exact comparator keeps a and c apart, so lookups must match case byte for byte.
    THashTable<Named, THashKeyStrCmp> exact(4);
    exact.Insert(&a);
    exact.Insert(&c);
    EXPECT_EQ(exact.Find("TEXTURE")->value, 3);
    EXPECT_EQ(exact.Find("texture"), nullptr);
    EXPECT_EQ(exact.Count(), 2u);
}

} // namespace
