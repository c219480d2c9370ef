// The designer: its four pages (shape, main, thumb and weights colours), editing the design in progress
// through the shape and colour carousels, saving it into its slot or throwing it away, and the
// randomiser of the current description.
#include <optional>
#include <string>

#include "catalogue/MyHorizontalScrollSnap.h"
#include "catalogue/MyPlayerManager.h"
#include "game/MyGameManager.h"
#include "platform/math.h"
#include "platform/ui.h"
#include "presentation/MyAnimations.h"
#include "presentation/MyToast.h"
#include "stage/MyCube.h"

namespace {

using Page = MyCube::MyCustomizeType;

/// The common prologue of a control: the click, the next touch-up ignored, the input queue cleared.
void commonButtonActions(MyCube& cube) {
    // Looked up on first need and kept in the stage, so later uses of myGameManager in the same
    // action find it too.
    if (!cube.myGameManager) cube.myGameManager = MyGameManager::Instance();
    if (cube.myGameManager) cube.myGameManager->MyCommonButtonActions();
}

/// Opens a page: the shape panels and the colour panels swap only when moving to or from the shape
/// page, since the three colour pages share the colour carousel.
void openPage(MyCube& cube, Page page) {
    commonButtonActions(cube);
    const bool toShape = page == Page::Shape;
    // Has to be worked out before myCustomizeType is overwritten below. From Shape to Color2 the
    // panels swap; from Color1 to Color3 they don't, and only the buttons and the carousel's
    // position change.
    const bool panelsSwap =
        toShape ? cube.myCustomizeType != Page::Shape : cube.myCustomizeType == Page::Shape;
    if (panelsSwap) {
        MyAnimations* in =
            (toShape ? cube.myAnimations_CustomizeUI_Shape : cube.myAnimations_CustomizeUI_Color).get();
        MyAnimations* out =
            (toShape ? cube.myAnimations_CustomizeUI_Color : cube.myAnimations_CustomizeUI_Shape).get();
        if (in) in->MyAnimateIn(true);
        if (out) out->MyAnimateOut();
    }
    // Set before the next two calls, because both read it: one to mark the button, the other to
    // pick the scroller and the name to look up.
    cube.myCustomizeType = page;
    cube.MyCustomizeButtonColors();
    cube.MySelectCurrentShapeOrColor();
}

/// Index of the shape named `name` in the shape table, or -1.
int shapeIndex(const MyCube& cube, const std::optional<std::string>& name) {
    // An unset name matches nothing, not even an entry with an empty name. Empty table entries are
    // skipped but still counted, so the result is a true table index.
    if (!name) return -1;
    for (size_t i = 0; i < cube.mySpinner_Shapes.size(); ++i)
        if (cube.mySpinner_Shapes[i] && cube.mySpinner_Shapes[i]->myName == *name) return static_cast<int>(i);
    return -1;
}

/// Index of the colour named `name` in the colour table, or -1.
int colorIndex(const MyCube& cube, const std::optional<std::string>& name) {
    if (!name) return -1;
    for (size_t i = 0; i < cube.mySpinner_Colors.size(); ++i)
        if (cube.mySpinner_Colors[i] && cube.mySpinner_Colors[i]->myName == *name) return static_cast<int>(i);
    return -1;
}

} // namespace

// Ties each operation's text name to its method. The compiler doesn't link the two, so renaming a
// method leaves its string behind.
void MyCube::MyBindDesignerOperations() {
    bindOperation("myButtonAction_Customize_Shape", &MyCube::myButtonAction_Customize_Shape);
    bindOperation("myButtonAction_Customize_Color1", &MyCube::myButtonAction_Customize_Color1);
    bindOperation("myButtonAction_Customize_Color2", &MyCube::myButtonAction_Customize_Color2);
    bindOperation("myButtonAction_Customize_Color3", &MyCube::myButtonAction_Customize_Color3);
    bindOperation("MyButtonAction_Randomize", &MyCube::MyButtonAction_Randomize);
    bindOperation("MyButtonAction_Customize_Save", &MyCube::MyButtonAction_Customize_Save);
    bindOperation("MyButtonAction_Customize_Cancel", &MyCube::MyButtonAction_Customize_Cancel);
}

void MyCube::myButtonAction_Customize_Shape() {
    openPage(*this, MyCustomizeType::Shape);
}

void MyCube::myButtonAction_Customize_Color1() {
    openPage(*this, MyCustomizeType::Color1);
}

void MyCube::myButtonAction_Customize_Color2() {
    openPage(*this, MyCustomizeType::Color2);
}

void MyCube::myButtonAction_Customize_Color3() {
    openPage(*this, MyCustomizeType::Color3);
}

// The open page's button is the one that can't be pressed, which also keeps a page from being
// reopened from its own button. With None all four can be pressed.
void MyCube::MyCustomizeButtonColors() {
    MySetColorForButton(myButton_Customize_Shape.get(), myCustomizeType == MyCustomizeType::Shape);
    MySetColorForButton(myButton_Customize_Color1.get(), myCustomizeType == MyCustomizeType::Color1);
    MySetColorForButton(myButton_Customize_Color2.get(), myCustomizeType == MyCustomizeType::Color2);
    MySetColorForButton(myButton_Customize_Color3.get(), myCustomizeType == MyCustomizeType::Color3);
}

// Sets no colour itself: `pressed` only switches off the button's interaction. Missing objects and
// objects without a button are passed over.
void MyCube::MySetColorForButton(tv::GameObject* buttonObject, bool pressed) {
    if (!buttonObject) return;
    if (auto* button = buttonObject->getComponent<tv::Button>()) button->setInteractable(!pressed);
}

// Brings the carousel of the open page to the value the current design holds, the reverse of
// MyHandleDesignerCarouselChanged. The colour pages differ only in which field is looked up; table
// and scroller are the same.
void MyCube::MySelectCurrentShapeOrColor() {
    MySpinner_Properties* current = MyCurrentCustomSpinnerProperty();
    if (!current) return;
    // A name the tables lack (only possible in a design read back from storage) has no page to jump to:
    // the carousel stays where it is.
    int index = -1;
    MyHorizontalScrollSnap* scroller = nullptr;
    switch (myCustomizeType) {
    case MyCustomizeType::Shape:
        index = shapeIndex(*this, current->myName_Shape);
        scroller = myScrollSnapScript_Shape.get();
        break;
    case MyCustomizeType::Color1:
        index = colorIndex(*this, current->myName_Color_Main);
        scroller = myScrollSnapScript_Color.get();
        break;
    case MyCustomizeType::Color2:
        index = colorIndex(*this, current->myName_Color_Thumb);
        scroller = myScrollSnapScript_Color.get();
        break;
    case MyCustomizeType::Color3:
        index = colorIndex(*this, current->myName_Color_Weights);
        scroller = myScrollSnapScript_Color.get();
        break;
    // Leaves the scroller null and the index at -1, so only the styling at the end takes place.
    case MyCustomizeType::None:
        break;
    }
    // The index is a table position: a shape found third in mySpinner_Shapes gives 2.
    if (scroller && index >= 0) scroller->MyMoveTo(index);
    MyStyleSpinnerForDescription(mySpinnerForReal.get(), *current);
}

// Turns a carousel position into a name and writes it into the current design. Designs hold names,
// not indices. An index out of range, an empty entry or an unknown carousel returns before
// anything is changed or restyled.
void MyCube::MyHandleDesignerCarouselChanged(MyPlayerManager* carousel, int num) {
    if (!carousel || num < 0) return;
    MySpinner_Properties* current = MyCurrentCustomSpinnerProperty();
    if (!current) return;
    if (carousel == myPlayerManager_Shape.get()) {
        if (num >= static_cast<int>(mySpinnerProperties_Shapes.size())) return;
        const auto& shape = mySpinnerProperties_Shapes[static_cast<size_t>(num)].myName_Shape;
        if (!shape) return;
        current->MySet_Shape(*shape);
    } else if (carousel == myPlayerManager_Color.get()) {
        if (num >= static_cast<int>(mySpinner_Colors.size()) || !mySpinner_Colors[static_cast<size_t>(num)])
            return;
        const std::string& color = mySpinner_Colors[static_cast<size_t>(num)]->myName;
        // One colour carousel serves three pages, so the open page decides which part is painted:
        // position 3 on the Color2 page puts the name of colour 3 into the thumb field. On any
        // other page the selection is ignored.
        switch (myCustomizeType) {
        case MyCustomizeType::Color1:
            current->MySet_Color_Main(color);
            break;
        case MyCustomizeType::Color2:
            current->MySet_Color_Thumb(color);
            break;
        case MyCustomizeType::Color3:
            current->MySet_Color_Weights(color);
            break;
        default:
            return;
        }
    } else {
        return;
    }
    MyStyleCustomSpinnerForDescription(*current);
}

void MyCube::MyButtonAction_Customize_Save() {
    commonButtonActions(*this);
    if (!mySpinnerProperties_Custom || myCurrentCustomSpinner < 0 ||
        myCurrentCustomSpinner >= static_cast<int>(mySpinnerProperties_Custom->size()))
        return;
    // A reference into the list, used again after the status change, so nothing in between may
    // resize or replace the list.
    MySpinner_Properties& slot = (*mySpinnerProperties_Custom)[static_cast<size_t>(myCurrentCustomSpinner)];
    slot.MyCopy(myTempCustomSpinnerProperties);
    // A player who hasn't rated the app yet passes through RateFromSave; the others go straight to
    // Intro.
    if (myGameManager)
        myGameManager->MyChangeStatus(
            myGameManager->myAppWasRated ? ::MyGameStatus::Intro : ::MyGameStatus::RateFromSave, true);
    // Out of the designer now, so the main carousel's preview of the slot is rebuilt as well.
    MyStyleCustomSpinnerForDescription(slot);
    // Kept at once, so that the "Saved" the player reads holds even if the game ends badly.
    MySaveData();
    MyToast::MyShow("Saved");
}

void MyCube::MyButtonAction_Customize_Cancel() {
    // Goes back to the last selected entry that wasn't none, so cancelling a new design in an
    // empty slot doesn't end on that slot. It must precede the lookup below, which uses the index.
    myCurrentCustomSpinner = myPreviousCurrentCustomSpinner;
    commonButtonActions(*this);
    // Restyles from the list, which Cancel never writes to, so the design in progress is left
    // behind. This runs before the status changes, unlike in Save: while still in Customize,
    // MyRebuildCurrentPreview returns at once.
    if (mySpinnerProperties_Custom && myCurrentCustomSpinner >= 0 &&
        myCurrentCustomSpinner < static_cast<int>(mySpinnerProperties_Custom->size()))
        MyStyleCustomSpinnerForDescription(
            (*mySpinnerProperties_Custom)[static_cast<size_t>(myCurrentCustomSpinner)]);
    if (myGameManager) myGameManager->MyChangeStatus(::MyGameStatus::Intro, true);
}

void MyCube::MyButtonAction_Randomize() {
    // Gives 0 to 3, the upper bound being exclusive: the same call with a table's size is used as
    // an index below. The number is cast straight to MyType, so the bound has to follow that enum.
    const int type = tv::Random::global().range(0, 4);
    commonButtonActions(*this);
    MySpinner_Properties* current = MyCurrentCustomSpinnerProperty();
    if (!current) return;
    MyRandomizeSpinner(*current, static_cast<MySpinner_Color::MyType>(type));
    MyStyleCustomSpinnerForDescription(*current);
    // The randomiser changed the names behind the carousel's back, so it is moved to the new value
    // of the open page.
    MySelectCurrentShapeOrColor();
}

// Draws the main colour first, since the thumb depends on it, then weights and shape on their own.
// Without a main colour the design stays untouched; any later draw that gives null just keeps that
// part as it was.
void MyCube::MyRandomizeSpinner(MySpinner_Properties& properties, MySpinner_Color::MyType type) {
    using Part = MySpinner_Color::MyPart;
    MySpinner_Color* main = MyRandomSpinner_Color(type, Part::Main);
    if (!main) return;
    properties.MySet_Color_Main(main->myName);
    // A wooden spinner gets a thumb of the same wood. The drawn colour's own type is tested, not
    // `type`, because MyRandomSpinner_Color can fall back to a colour of another type.
    if (main->myType == MySpinner_Color::MyType::Wood) {
        properties.MySet_Color_Thumb(main->myName);
    } else if (MySpinner_Color* thumb = MyRandomSpinner_Color(type, Part::Thumb)) {
        properties.MySet_Color_Thumb(thumb->myName);
    }
    if (MySpinner_Color* weights = MyRandomSpinner_Color(type, Part::Weights))
        properties.MySet_Color_Weights(weights->myName);
    if (MySpinner_Shape* shape = MyRandomSpinner_Shape()) properties.MySet_Shape(shape->myName);
}

// Null for an empty table, and also when the drawn entry is itself empty, so the caller tests the
// result.
MySpinner_Shape* MyCube::MyRandomSpinner_Shape() {
    if (mySpinner_Shapes.empty()) return nullptr;
    const int index = tv::Random::global().range(0, static_cast<int>(mySpinner_Shapes.size()));
    return mySpinner_Shapes[static_cast<size_t>(index)].get();
}

// Draws from the whole table until a colour fits, which gives each fitting entry the same chance
// without building a filtered list. The limit keeps it from looping forever when nothing fits.
MySpinner_Color* MyCube::MyRandomSpinner_Color(MySpinner_Color::MyType type, MySpinner_Color::MyPart part) {
    if (mySpinner_Colors.empty()) return nullptr;
    auto draw = [this] {
        const int index = tv::Random::global().range(0, static_cast<int>(mySpinner_Colors.size()));
        return mySpinner_Colors[static_cast<size_t>(index)].get();
    };
    MySpinner_Color* color = draw();
    // One draw above and up to 100 here make 101 at most. If one entry in ten fits, about 1 call
    // in 42,000 still misses (0.9 to the power 101). The last draw is then returned as it is, be
    // it a colour that doesn't match or null.
    for (int retry = 0; retry < 100 && (!color || !color->MyColorMatches(type, part)); ++retry)
        color = draw();
    return color;
}
