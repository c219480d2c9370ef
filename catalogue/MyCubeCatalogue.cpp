// The catalogue: the colour table, the shape table and its empty-slot entry, each edition's spinner
// list, the shape list of the designer and the temporary description. Built once at start-up.
#include <string>

#include "stage/MyCube.h"

namespace {

// One row of a ready-made table, held as plain C strings so that the tables can be constexpr.
// Shapes and colours are given by name and must be spelt as MyCreateSpinnerLists registers them.
// The thumb colour stands before the main one: {"Gear", "Gear", "Gold", "Steel", "Gold"} is a
// steel gear with a gold thumb part and gold weights.
struct ReadyMade {
    const char* name;
    const char* shape;
    const char* thumb;
    const char* main;
    const char* weights;
};

// The ready-made spinners of the Pro edition, in carousel order.
constexpr ReadyMade kProSpinners[] = {
    {"Black", "Standard", "Black", "Black", "Black"},
    {"Gear", "Gear", "Gold", "Steel", "Gold"},
    {"Shuriken", "Shuriken", "Silver", "Silver", "Steel"},
    {"Metallic Rainbow", "Standard", "Rainbow", "Rainbow", "Black"},
    {"Wheel", "Wheel", "Black", "Black", "Gold"},
    {"Bat", "Bat", "Black", "Black", "Black"},
    {"Slim", "Tri 3", "Blue", "Blue", "Chrome"},
    {"Wood", "Tri 1", "Black", "Wood", "Black"},
    {"Silver", "Tri 2", "Silver", "Silver", "Silver"},
    {"Gold", "Duo", "Gold", "Gold", "Gold"},
    {"White", "Standard", "White", "White", "Black"},
    {"Red", "Standard", "Red", "Red", "Black"},
    {"Orange", "Standard", "Orange", "Orange", "Black"},
    {"Yellow", "Standard", "Yellow", "Yellow", "Black"},
    {"Green", "Standard", "Green", "Green", "Black"},
    {"Blue", "Standard", "Blue", "Blue", "Black"},
    {"Purple", "Standard", "Purple", "Purple", "Black"},
    {"Pink", "Standard", "Pink", "Pink", "Black"},
    {"Glow White", "Standard", "Glow White", "Glow White", "Black"},
    {"Glow Red", "Standard", "Glow Red", "Glow Red", "Black"},
    {"Glow Orange", "Standard", "Glow Orange", "Glow Orange", "Black"},
    {"Glow Yellow", "Standard", "Glow Yellow", "Glow Yellow", "Black"},
    {"Glow Green", "Standard", "Glow Green", "Glow Green", "Black"},
    {"Glow Blue", "Standard", "Glow Blue", "Glow Blue", "Black"},
    {"Glow Purple", "Standard", "Glow Purple", "Glow Purple", "Black"},
    {"Glow Pink", "Standard", "Glow Pink", "Glow Pink", "Black"},
    {"LED White", "LED", "White", "White", "White"},
    {"LED Black", "LED", "Black", "Black", "White"},
    {"LED Red", "LED", "Red", "Red", "White"},
    {"LED Orange", "LED", "Orange", "Orange", "White"},
    {"LED Yellow", "LED", "Yellow", "Yellow", "White"},
    {"LED Green", "LED", "Green", "Green", "White"},
    {"LED Blue", "LED", "Blue", "Blue", "White"},
    {"LED Purple", "LED", "Purple", "Purple", "White"},
    {"LED Pink", "LED", "Pink", "Pink", "White"},
};

// The four ready designs of the designer edition; the other slots start empty.
constexpr ReadyMade kDesignerSpinners[] = {
    {"Custom 1", "Gear", "Green", "Blue", "Rainbow"},
    {"Custom 2", "Shuriken", "Aluminum", "Aluminum", "Gold"},
    {"Custom 3", "Standard", "Yellow", "Yellow", "Blue"},
    {"Custom 4", "LED", "White", "Blue", "White"},
};

// The total includes the ready designs, so the four rows above leave sixteen slots to fill.
constexpr int kDesignerSlots = 20;

} // namespace

// The tables are filled by appending, so a second run on the same object would double the colours
// and the shapes. The order matters towards the end: ready spinners first, then empty slots up to
// the limit, then the stored designs, which replace the list built so far.
void MyCube::MyCreateSpinnerLists() {
    using Type = MySpinner_Color::MyType;

    // This entry is kept in mySpinner_Shape_None and stays out of mySpinner_Shapes. A search of
    // that table for "None" therefore finds nothing, and the randomiser, which draws from the same
    // table, cannot pick it.
    auto& none = tv::GameObject::create("None").addComponent<MySpinner_Shape>();
    none.myName = "None";
    none.mySpinner = mySpinner_None;
    mySpinner_Shape_None = &none;

    // A colour's position here is also its page number in the colour carousel: the designer moves
    // the carousel to the index it finds and turns a page number back into a colour by the same
    // index. Black is 0, Rainbow 9, Wood 15 and Glow Pink 24, so inserting a row shifts the pages
    // after it.
    MyAddSpinnerColor("Black", myMaterial_Black, Type::Flat);
    MyAddSpinnerColor("White", myMaterial_White, Type::Flat);
    MyAddSpinnerColor("Red", myMaterial_Red, Type::Flat);
    MyAddSpinnerColor("Orange", myMaterial_Orange, Type::Flat);
    MyAddSpinnerColor("Yellow", myMaterial_Yellow, Type::Flat);
    MyAddSpinnerColor("Green", myMaterial_Green, Type::Flat);
    MyAddSpinnerColor("Blue", myMaterial_Blue, Type::Flat);
    MyAddSpinnerColor("Purple", myMaterial_Purple, Type::Flat);
    MyAddSpinnerColor("Pink", myMaterial_Pink, Type::Flat);
    MyAddSpinnerColor("Rainbow", myMaterial_Rainbow, Type::Metal);
    MyAddSpinnerColor("Gold", myMaterial_Gold, Type::Metal);
    MyAddSpinnerColor("Steel", myMaterial_Steel, Type::Metal);
    MyAddSpinnerColor("Aluminum", myMaterial_Aluminum, Type::Metal);
    MyAddSpinnerColor("Silver", myMaterial_Silver, Type::Metal);
    MyAddSpinnerColor("Chrome", myMaterial_Chrome, Type::Metal);
    // The one colour of type Wood. MyRandomizeSpinner tests for this type and then gives the thumb
    // part the same colour as the main part.
    MyAddSpinnerColor("Wood", myMaterial_Wood, Type::Wood);
    MyAddSpinnerColor("Glow Rainbow", myMaterial_Glow_Rainbow, Type::Glow);
    MyAddSpinnerColor("Glow White", myMaterial_Glow_White, Type::Glow);
    MyAddSpinnerColor("Glow Red", myMaterial_Glow_Red, Type::Glow);
    MyAddSpinnerColor("Glow Orange", myMaterial_Glow_Orange, Type::Glow);
    MyAddSpinnerColor("Glow Yellow", myMaterial_Glow_Yellow, Type::Glow);
    MyAddSpinnerColor("Glow Green", myMaterial_Glow_Green, Type::Glow);
    MyAddSpinnerColor("Glow Blue", myMaterial_Glow_Blue, Type::Glow);
    MyAddSpinnerColor("Glow Purple", myMaterial_Glow_Purple, Type::Glow);
    MyAddSpinnerColor("Glow Pink", myMaterial_Glow_Pink, Type::Glow);

    // Shapes are found by index as well, from Standard at 0 to LED at 9. The designer's shape list
    // further down has to keep this same order.
    MyAddSpinnerShape("Standard", mySpinner_Standard.get());
    MyAddSpinnerShape("Shuriken", mySpinner_Shuriken.get());
    MyAddSpinnerShape("Gear", mySpinner_Gear.get());
    MyAddSpinnerShape("Wheel", mySpinner_Wheel.get());
    MyAddSpinnerShape("Bat", mySpinner_Bat.get());
    MyAddSpinnerShape("Duo", mySpinner_Duo.get());
    MyAddSpinnerShape("Tri 1", mySpinner_Tri_1.get());
    MyAddSpinnerShape("Tri 2", mySpinner_Tri_2.get());
    MyAddSpinnerShape("Tri 3", mySpinner_Tri_3.get());
    MyAddSpinnerShape("LED", mySpinner_LED.get());

    // Adds ready-made spinners, not shapes, and creates the optional list when it is absent. It
    // must come before the slot filling, which reads the size through the optional without testing
    // it.
    MyAddShapes();

    if (myApp == MyApp::TorvaneDesigner) {
        const int n = static_cast<int>(mySpinnerProperties_Custom->size());
        // Numbering carries on from the ready designs: with n = 4 the loop adds "Custom 5" to
        // "Custom 20". If the list already held twenty or more, it would add nothing.
        for (int k = n + 1; k <= kDesignerSlots; ++k)
            MyAddSpinnerProperty(*mySpinnerProperties_Custom, "Custom " + std::to_string(k), "None", "Black",
                                 "Black", "Black", false);
    }

    // One plain black entry per shape, in the order of the shape table. The designer looks a shape
    // up in mySpinner_Shapes to choose the page, but reads this list when a page is chosen, so
    // page 2 must be Gear in both.
    MyAddSpinnerProperty(mySpinnerProperties_Shapes, "Standard", "Standard", "Black", "Black", "Black",
                         false);
    MyAddSpinnerProperty(mySpinnerProperties_Shapes, "Shuriken", "Shuriken", "Black", "Black", "Black",
                         false);
    MyAddSpinnerProperty(mySpinnerProperties_Shapes, "Gear", "Gear", "Black", "Black", "Black", false);
    MyAddSpinnerProperty(mySpinnerProperties_Shapes, "Wheel", "Wheel", "Black", "Black", "Black", false);
    MyAddSpinnerProperty(mySpinnerProperties_Shapes, "Bat", "Bat", "Black", "Black", "Black", false);
    MyAddSpinnerProperty(mySpinnerProperties_Shapes, "Duo", "Duo", "Black", "Black", "Black", false);
    MyAddSpinnerProperty(mySpinnerProperties_Shapes, "Tri 1", "Tri 1", "Black", "Black", "Black", false);
    MyAddSpinnerProperty(mySpinnerProperties_Shapes, "Tri 2", "Tri 2", "Black", "Black", "Black", false);
    MyAddSpinnerProperty(mySpinnerProperties_Shapes, "Tri 3", "Tri 3", "Black", "Black", "Black", false);
    MyAddSpinnerProperty(mySpinnerProperties_Shapes, "LED", "LED", "Black", "Black", "Black", true);

    // The working copy starts as a default description. MyCurrentCustomSpinnerProperty hands it
    // out while the game is in the Customize status.
    myTempCustomSpinnerProperties = MySpinner_Properties();

    // Loading comes last because a successful read assigns the whole list. Run earlier, it would
    // have the ready designs appended after the stored ones. When the stored text cannot be read,
    // the list built above stays in use.
    MyLoadData();
}

// Appends to an existing list instead of replacing it; the list is created here only when the
// optional is empty, as it is after MyResetData.
void MyCube::MyAddShapes() {
    if (!mySpinnerProperties_Custom) mySpinnerProperties_Custom.emplace();
    if (myApp == MyApp::TorvaneDesigner) {
        for (const auto& s : kDesignerSpinners)
            MyAddSpinnerProperty(*mySpinnerProperties_Custom, s.name, s.shape, s.thumb, s.main, s.weights,
                                 false);
    } else {
        // Any edition other than the designer takes this branch and gets the 35 Pro rows, with no
        // empty slots added afterwards.
        for (const auto& s : kProSpinners)
            MyAddSpinnerProperty(*mySpinnerProperties_Custom, s.name, s.shape, s.thumb, s.main, s.weights,
                                 false);
    }
}

// The colour is a component on a new object of the same name, and the table refers to that
// component. Names are not checked for duplicates: a second "Gold" would take a page of its own,
// but a search by name would still stop at the first.
void MyCube::MyAddSpinnerColor(const std::string& name, std::shared_ptr<tv::Material> material,
                               MySpinner_Color::MyType type) {
    auto& color = tv::GameObject::create(name).addComponent<MySpinner_Color>();
    color.myName = name;
    color.myMaterial = std::move(material);
    color.myType = type;
    mySpinner_Colors.emplace_back(&color);
}

// The spinner pointer is stored untested. A shape without a model stays in the table, and the
// styling code tests for the model before switching to it.
void MyCube::MyAddSpinnerShape(const std::string& name, tv::GameObject* spinner) {
    auto& shape = tv::GameObject::create(name).addComponent<MySpinner_Shape>();
    shape.myName = name;
    shape.mySpinner = spinner;
    mySpinner_Shapes.emplace_back(&shape);
}

MySpinner_Properties MyCube::MyNewSpinnerProperty(const std::string& name, const std::string& shape,
                                                  const std::string& thumb, const std::string& main,
                                                  const std::string& weights, bool led) {
    (void)led; // an LED spinner is told by its shape name alone
    // The parameters run thumb, main, weights, the order of the ready-made rows; each goes to its
    // own setter, so the order of the calls here need not match.
    MySpinner_Properties p;
    p.myName = name;
    p.MySet_Shape(shape);
    p.MySet_Color_Main(main);
    p.MySet_Color_Thumb(thumb);
    p.MySet_Color_Weights(weights);
    return p;
}

// Short form for a spinner in a single colour: main is used for the thumb part and the weights
// too.
void MyCube::MyAddSpinnerProperty(std::vector<MySpinner_Properties>& theList, const std::string& name,
                                  const std::string& shape, const std::string& main) {
    theList.push_back(MyNewSpinnerProperty(name, shape, main, main, main, false));
}

// The thumb part takes the main colour here. With four strings the third is the main colour, but
// with five it is the thumb colour, so adding an argument to a call changes what the third one
// means.
void MyCube::MyAddSpinnerProperty(std::vector<MySpinner_Properties>& theList, const std::string& name,
                                  const std::string& shape, const std::string& main,
                                  const std::string& weights) {
    theList.push_back(MyNewSpinnerProperty(name, shape, main, main, weights, false));
}

void MyCube::MyAddSpinnerProperty(std::vector<MySpinner_Properties>& theList, const std::string& name,
                                  const std::string& shape, const std::string& thumb, const std::string& main,
                                  const std::string& weights) {
    theList.push_back(MyNewSpinnerProperty(name, shape, thumb, main, weights, false));
}

// The ready-made tables and the designer's lists come through this overload. Appending may move
// the vector's elements, so a pointer into the list must not be kept across the call.
void MyCube::MyAddSpinnerProperty(std::vector<MySpinner_Properties>& theList, const std::string& name,
                                  const std::string& shape, const std::string& thumb, const std::string& main,
                                  const std::string& weights, bool led) {
    theList.push_back(MyNewSpinnerProperty(name, shape, thumb, main, weights, led));
}
