// The catalogue: colour and shape tables, each edition's spinner list, the shape list, and the
// description model's copies, lookups and night mode.
#include "stage/StageFixture.h"

using stage_test::StageScene;
using torvane::Edition;
using Type = MySpinner_Color::MyType;
using Part = MySpinner_Color::MyPart;

namespace {

// The name is optional. The placeholder makes a description without a name fail a comparison with
// a readable message, where reading an empty optional directly would not.
std::string name(const MySpinner_Properties& p) {
    return p.myName.value_or("<absent>");
}

} // namespace

TEST(Catalogue, TablesAndTheProList) {
    StageScene s(Edition::Pro);
    s.frames(1);
    MyCube& cube = s.cube();
    // The 25 colours fall into consecutive runs by type: Flat 0 to 8, Metal 9 to 14, Wood 15 and
    // Glow 16 to 24. The entries below sample the ends of these runs, so inserting or moving a
    // colour shifts an index and shows up here.
    ASSERT_EQ(cube.mySpinner_Colors.size(), 25u);
    ASSERT_EQ(cube.mySpinner_Shapes.size(), 10u);
    ASSERT_EQ(cube.mySpinnerProperties_Custom->size(), 35u);
    EXPECT_EQ(name(cube.mySpinnerProperties_Custom->front()), "Black");
    EXPECT_EQ(name(cube.mySpinnerProperties_Custom->back()), "LED Pink");
    ASSERT_EQ(cube.mySpinnerProperties_Shapes.size(), 10u);

    // Each colour type starts where the table says, and every entry lives on an object of its name.
    struct Entry {
        size_t index;
        const char* name;
        Type type;
    };
    for (const Entry e :
         {Entry{0, "Black", Type::Flat}, Entry{8, "Pink", Type::Flat}, Entry{9, "Rainbow", Type::Metal},
          Entry{14, "Chrome", Type::Metal}, Entry{15, "Wood", Type::Wood},
          Entry{16, "Glow Rainbow", Type::Glow}, Entry{24, "Glow Pink", Type::Glow}}) {
        const MySpinner_Color& c = *cube.mySpinner_Colors[e.index];
        EXPECT_EQ(c.myName, e.name);
        EXPECT_EQ(c.myType, e.type) << e.name;
        EXPECT_EQ(c.gameObject().name(), e.name);
        EXPECT_TRUE(c.myMaterial) << e.name;
    }
    EXPECT_EQ(cube.mySpinner_Colors[10]->myMaterial, cube.myMaterial_Gold);
    // The order matters: index i of this array, of mySpinner_Shapes and of
    // mySpinnerProperties_Shapes must name the same shape. Other tests also reach shapes by index.
    const char* shapes[] = {"Standard", "Shuriken", "Gear",  "Wheel", "Bat",
                            "Duo",      "Tri 1",    "Tri 2", "Tri 3", "LED"};
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(cube.mySpinner_Shapes[i]->myName, shapes[i]);
        const MySpinner_Properties& p = cube.mySpinnerProperties_Shapes[i];
        EXPECT_EQ(name(p), shapes[i]);
        EXPECT_EQ(p.myName_Shape, shapes[i]);
        EXPECT_EQ(p.myName_Color_Main, "Black");
        EXPECT_EQ(p.myName_Color_Thumb, "Black");
        EXPECT_EQ(p.myName_Color_Weights, "Black");
    }
    // Ties a table entry to the spinner it stands for, which the name checks above cannot show.
    EXPECT_EQ(cube.mySpinner_Shapes[2]->mySpinner, cube.mySpinner_Gear);
    // The None shape is held outside the table of ten, so walking mySpinner_Shapes never meets it.
    EXPECT_EQ(cube.mySpinner_Shape_None->myName, "None");
    EXPECT_EQ(cube.mySpinner_Shape_None->mySpinner, cube.mySpinner_None);

    const auto& list = *cube.mySpinnerProperties_Custom;
    // Only the main part takes the wood colour; thumb and weights stay black.
    const MySpinner_Properties& wood = list[7];
    EXPECT_EQ(name(wood), "Wood");
    EXPECT_EQ(wood.myName_Shape, "Tri 1");
    EXPECT_EQ(wood.myName_Color_Main, "Wood");
    EXPECT_EQ(wood.myName_Color_Thumb, "Black");
    EXPECT_EQ(wood.myName_Color_Weights, "Black");
    const MySpinner_Properties& gear = list[1];
    EXPECT_EQ(gear.myName_Color_Thumb, "Gold");
    EXPECT_EQ(gear.myName_Color_Main, "Steel");
    // The last nine descriptions, 26 to 34, share the LED shape and white weights, and differ in
    // name and in the other colours.
    for (size_t i = 26; i < 35; ++i) {
        EXPECT_EQ(list[i].myName_Shape, "LED");
        EXPECT_EQ(list[i].myName_Color_Weights, "White");
    }
    EXPECT_EQ(name(list[27]), "LED Black");
    EXPECT_EQ(list[27].myName_Color_Main, "Black");
    EXPECT_EQ(list[27].myName_Color_Thumb, "Black");
    // The scratch description must still equal a default-constructed one after the first frame.
    EXPECT_EQ(cube.myTempCustomSpinnerProperties, MySpinner_Properties());
}

TEST(Catalogue, TheDesignerListHasFourDesignsAndSixteenEmptySlots) {
    StageScene s(Edition::Designer);
    s.frames(1);
    const auto& list = *s.cube().mySpinnerProperties_Custom;
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(name(list[0]), "Custom 1");
    EXPECT_EQ(list[0].myName_Shape, "Gear");
    // Names count from 1 and indexes from 0, so the fourth design is list[3].
    const MySpinner_Properties& four = list[3];
    EXPECT_EQ(four.myName_Color_Thumb, "White");
    EXPECT_EQ(four.myName_Color_Main, "Blue");
    EXPECT_EQ(four.myName_Color_Weights, "White");
    // Slots 4 to 19 are named Custom 5 to Custom 20. An empty slot is marked by its shape, not by
    // missing data: it still has a name and a main colour.
    for (size_t i = 4; i < 20; ++i) {
        EXPECT_EQ(name(list[i]), "Custom " + std::to_string(i + 1));
        EXPECT_TRUE(list[i].MyIsNone());
        EXPECT_EQ(list[i].myName_Color_Main, "Black");
    }
}

TEST(Catalogue, LookupsAreExactAndNoneIsTheEmptySlotEntry) {
    StageScene s(Edition::Pro);
    s.frames(1);
    MyCube& cube = s.cube();
    // The arguments run name, shape, thumb, main, weights, so "Gold" goes to the thumb and the
    // lower-case "gold" to the main part. Thumb comes before main, which is easy to swap because
    // both are plain strings.
    MySpinner_Properties p = cube.MyNewSpinnerProperty("x", "None", "Gold", "gold", "Glow Red", true);
    EXPECT_EQ(p.MyGet_Shape(), cube.mySpinner_Shape_None.get());
    EXPECT_EQ(p.MyGet_Color_Thumb()->myName, "Gold");
    EXPECT_EQ(p.MyGet_Color_Main(), nullptr); // case-sensitive
    EXPECT_EQ(p.MyGet_Color_Weights()->myName, "Glow Red");
    // "None" was found above although no table entry has that name, so the lookup has to treat it
    // separately from the table.
    for (const auto& shape : cube.mySpinner_Shapes)
        EXPECT_NE(shape->myName, "None");
    p.MySet_Shape("Tri 2");
    EXPECT_EQ(p.MyGet_Shape(), cube.mySpinner_Shapes[7].get());
    // An unknown name replaces the earlier one, and the lookup then gives null instead of keeping
    // "Tri 2".
    p.MySet_Shape("tri 2");
    EXPECT_EQ(p.MyGet_Shape(), nullptr);
    // A description that did not come from the cube must still answer: its lookups give null, and
    // MyNightMode copes with that and returns false.
    MySpinner_Properties empty;
    EXPECT_EQ(empty.MyGet_Shape(), nullptr);
    EXPECT_EQ(empty.MyGet_Color_Main(), nullptr);
    EXPECT_FALSE(empty.MyNightMode());
}

TEST(Catalogue, NightModeAndCopies) {
    StageScene s(Edition::Pro);
    s.frames(1);
    MyCube& cube = s.cube();
    // Night mode holds for the LED shape even with plain colours, and for other shapes when a part
    // glows: the weights in row two, the main part in row four. Unknown colour names find no
    // colour and count as not glowing. The fields here list main before thumb, while
    // MyNewSpinnerProperty takes thumb first, so the call below swaps them.
    struct Case {
        const char* shape;
        const char* main;
        const char* thumb;
        const char* weights;
        bool night;
    };
    for (const Case c :
         {Case{"LED", "Black", "Black", "White", true}, Case{"Standard", "Blue", "Blue", "Glow Red", true},
          Case{"Standard", "Blue", "Blue", "Black", false}, Case{"Gear", "Glow Rainbow", "Red", "Red", true},
          Case{"Standard", "Unknown", "Unknown", "Unknown", false}}) {
        const MySpinner_Properties p =
            cube.MyNewSpinnerProperty("x", c.shape, c.thumb, c.main, c.weights, false);
        EXPECT_EQ(p.MyNightMode(), c.night) << c.shape << " " << c.main << " " << c.weights;
    }

    const MySpinner_Properties slot =
        cube.MyNewSpinnerProperty("Custom 7", "None", "Black", "Black", "Black", false);
    MySpinner_Properties copy;
    // Copying an empty slot keeps its name and colours but turns the shape "None" into "Standard",
    // so the copy can be shown as a real spinner. The source stays an empty slot.
    copy.MyCopy(slot);
    EXPECT_EQ(name(copy), "Custom 7");
    EXPECT_EQ(copy.myName_Shape, "Standard");
    EXPECT_EQ(copy.myName_Color_Weights, "Black");
    EXPECT_TRUE(slot.MyIsNone());
    // Reuses the same target, so the equality below also proves that nothing of the earlier copy
    // is left behind.
    copy.MyCopy(cube.mySpinnerProperties_Custom->at(1));
    EXPECT_EQ(copy, cube.mySpinnerProperties_Custom->at(1)); // "Gear" stays "Gear"

    // The four forms of adding a description spread their colours differently.
    std::vector<MySpinner_Properties> list;
    // One colour fills all three parts. With two, the first covers thumb and main and the second
    // the weights. With three, the order is thumb, main, weights. Each call appends to the list,
    // so list[i] matches row i of the expected table.
    cube.MyAddSpinnerProperty(list, "a", "Bat", "Red");
    cube.MyAddSpinnerProperty(list, "b", "Bat", "Red", "Gold");
    cube.MyAddSpinnerProperty(list, "c", "Bat", "Blue", "Red", "Gold");
    cube.MyAddSpinnerProperty(list, "d", "LED", "Blue", "Red", "Gold", true);
    const char* expected[4][3] = {
        {"Red", "Red", "Red"}, {"Red", "Red", "Gold"}, {"Blue", "Red", "Gold"}, {"Blue", "Red", "Gold"}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list[i].myName_Color_Thumb, expected[i][0]) << i;
        EXPECT_EQ(list[i].myName_Color_Main, expected[i][1]) << i;
        EXPECT_EQ(list[i].myName_Color_Weights, expected[i][2]) << i;
    }

    const MySpinner_Color& wood = *cube.mySpinner_Colors[15];
    // Index 18 lies in the Glow run, 16 to 24, and index 15 is the single Wood entry. Each is
    // asked about its own type, with a different part.
    EXPECT_TRUE(cube.mySpinner_Colors[18]->MyColorMatches(Type::Glow, Part::Weights));
    EXPECT_TRUE(wood.MyColorMatches(Type::Wood, Part::Thumb));
    EXPECT_FALSE(wood.MyIsGlowInTheDark());
    EXPECT_TRUE(cube.mySpinner_Colors[18]->MyIsGlowInTheDark());
}
