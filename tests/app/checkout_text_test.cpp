// The checkout's figures that follow from plain values: the parcel weight,
// the weight line, the delivery estimate and the courier code.

#include <gtest/gtest.h>

#include "app/Utilities/CheckoutText.h"

namespace {

TEST(CheckoutTextTest, EveryPieceIsHalfAKilogramChargedInWholeKilograms) {
    struct Case {
        int pieces;
        int kilograms;
        const char* line;
    };
    for (const Case& c : {Case{0, 0, "0 x 0.5Kg = 0kg"}, Case{1, 1, "1 x 0.5Kg = 1kg"}, Case{3, 2, "3 x 0.5Kg = 2kg"},
                          Case{4, 2, "4 x 0.5Kg = 2kg"}, Case{5, 3, "5 x 0.5Kg = 3kg"}, Case{60, 30, "60 x 0.5Kg = 30kg"}}) {
        EXPECT_EQ(CheckoutText::WeightKilograms(c.pieces), c.kilograms) << c.pieces;
        EXPECT_EQ(CheckoutText::WeightLine(c.pieces), c.line) << c.pieces;
    }
}

TEST(CheckoutTextTest, EstimatesAreShownInDaysOrAsTheHoursTheyCameIn) {
    struct Case {
        const char* etd;
        const char* shown;
    };
    for (const Case& c : {
             Case{"2-3", "2-3 hari"},
             Case{"1-2 HARI", "1-2  hari"}, // the removed word leaves its blank
             Case{"2 HARI", "2  hari"},
             Case{"48 JAM", "2 hari"},
             Case{"12 JAM", "0 hari"},      // whole days, the rest dropped
             Case{"50 JAM", "2 hari"},
             Case{"1-2 JAM", "1-2 jam"},    // not a whole number of hours: shown as it came
             Case{"", "- hari"},
         })
        EXPECT_EQ(CheckoutText::Estimate(c.etd), c.shown) << '"' << c.etd << '"';
}

TEST(CheckoutTextTest, TheCourierCodeIsTheOptionTextInLowerCaseWithJAndTAsJnt) {
    struct Case {
        const char* option;
        const char* code;
    };
    for (const Case& c : {Case{"JNE", "jne"}, Case{"J&T", "jnt"}, Case{"j&T", "jnt"}, Case{"SiCepat", "sicepat"},
                          Case{"POS", "pos"}, Case{"J&T Cargo", "j&t cargo"}, Case{"", ""}})
        EXPECT_EQ(CheckoutText::CourierCode(c.option), c.code) << c.option;
}

} // namespace
