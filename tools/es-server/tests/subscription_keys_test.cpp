// Control-packet arguments of every shape: only a list of exactly the expected integers counts.
#include <gtest/gtest.h>

#include "subscription_keys.h"

using eventlink::Variant;

namespace {

// Builds a control packet as these tests shape it: an array with the integer 3 first and the
// argument under test second. Cases that need a missing argument or a non-array packet build
// theirs by hand.
Variant Packet(Variant argument) { return Variant::ArrayOf({Variant::Integer(3), std::move(argument)}); }

// Makes an array of integer Variants in the given order; Ints({1}) serves as the nested array in
// one case below.
Variant Ints(std::initializer_list<int32_t> values) {
  std::vector<Variant> items;
  for (int32_t v : values) items.push_back(Variant::Integer(v));
  return Variant::ArrayOf(std::move(items));
}

TEST(SubscriptionKeys, AKeyListIsReadOnlyWhenItHoldsExactlyTheExpectedIntegers) {
  // Bounds that span six in 32-bit arithmetic: low 0x7fffffff, high low + 5 - 2^32.
  const Variant wrapped = Variant::Array(0x7fffffff, static_cast<int32_t>(0x7fffffffLL + 5 - (1LL << 32)));
  // Bounds 10..15 instead of starting at zero: six elements, each holding its own index. The case
  // expects this to be accepted, so only the element count matters and not where the bounds start.
  Variant shifted = Variant::Array(10, 15);
  for (int32_t i = 10; i <= 15; ++i) shifted.At(i) = Variant::Integer(i);
  // Each case pairs a packet with whether ReadKeyList must accept it when six keys are asked for.
  struct Case {
    const char* name;
    Variant packet;
    bool ok;
  } cases[] = {
      {"six integers", Packet(Ints({1, 2, 3, 4, 5, 6})), true},
      {"integers as text", Packet(Variant::ArrayOf({Variant::String("1"), Variant::Integer(2), Variant::Integer(3),
                                                    Variant::Integer(4), Variant::Integer(5), Variant::Integer(6)})),
       true},
      {"six elements at other bounds", Packet(shifted), true},
      {"five integers", Packet(Ints({1, 2, 3, 4, 5})), false},
      {"seven integers", Packet(Ints({1, 2, 3, 4, 5, 6, 7})), false},
      {"wrapped bounds, no elements", Packet(wrapped), false},
      {"a nested array", Packet(Variant::ArrayOf({Ints({1}), Variant::Integer(2), Variant::Integer(3),
                                                  Variant::Integer(4), Variant::Integer(5), Variant::Integer(6)})),
       false},
      {"a number too large", Packet(Variant::ArrayOf({Variant::Double(1e12), Variant::Integer(2), Variant::Integer(3),
                                                      Variant::Integer(4), Variant::Integer(5), Variant::Integer(6)})),
       false},
      {"no argument", Variant::ArrayOf({Variant::Integer(3)}), false},
      {"argument not an array", Packet(Variant::Integer(1)), false},
      {"packet not an array", Variant::Integer(3), false},
  };
  // SCOPED_TRACE puts the case name into any failure message. An accepted case must also leave
  // exactly six keys in the output vector.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> keys;
    EXPECT_EQ(esserver::ReadKeyList(c.packet, 6, keys), c.ok);
    if (c.ok) {
      EXPECT_EQ(keys.size(), 6u);
    }
  }
}

// ReadGroup accepts a single integer argument. An array argument, or a packet with nothing after
// its first element, gives a result that tests false.
TEST(SubscriptionKeys, GroupsAndNamesRefuseArraysAndMissingArguments) {
  EXPECT_EQ(esserver::ReadGroup(Packet(Variant::Integer(9))), 9);
  EXPECT_FALSE(esserver::ReadGroup(Packet(Ints({9}))));
  EXPECT_FALSE(esserver::ReadGroup(Variant::ArrayOf({Variant::Integer(7)})));

  // A string argument comes back unchanged and an integer argument comes back as its decimal text
  // ("12"). An array, a null or a missing argument is refused.
  EXPECT_EQ(esserver::ReadClientName(Packet(Variant::String("desk"))), "desk");
  EXPECT_EQ(esserver::ReadClientName(Packet(Variant::Integer(12))), "12");
  EXPECT_FALSE(esserver::ReadClientName(Packet(Ints({0}))));
  EXPECT_FALSE(esserver::ReadClientName(Packet(Variant::Null())));
  EXPECT_FALSE(esserver::ReadClientName(Variant::ArrayOf({Variant::Integer(16)})));
}

}  // namespace
