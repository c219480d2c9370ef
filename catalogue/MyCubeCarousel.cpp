// The stage's side of the carousels: what each carousel offers (names, choice objects, preview
// models), what a selection on the main carousel does, which carousel may react, and starting them.
#include <string>
#include <vector>

#include "catalogue/MyBallChoice.h"
#include "catalogue/MyHorizontalScrollSnap.h"
#include "catalogue/MyPlayerManager.h"
#include "platform/settings.h"
#include "stage/MyCube.h"

namespace {

/// A copy of a shape's model, turned half a turn about its own z axis so that it faces the UI camera.
tv::GameObject* newPreviewOfShape(const MySpinner_Shape* shape) {
    // A missing shape, or one without a model, gives no preview at all; callers hand the null on
    // or stop there, so nothing half-built enters the scene.
    if (!shape || !shape->mySpinner) return nullptr;
    tv::GameObject& copy = tv::GameObject::instantiate(*shape->mySpinner);
    copy.transform().rotate(tv::Vec3{0, 0, 1}, 180.0f, tv::Space::Self);
    return &copy;
}

// The entry at `num`, or null outside the list, so handlers can pass a carousel's index unchecked.
// With 5 entries, 0 to 4 give an entry while -1 and 5 give null; the sign is tested before the
// cast, which would turn -1 into a huge index. The pointer goes into the vector itself and is void
// once the list is resized or replaced.
template <class T> const T* entryAt(const std::vector<T>& list, int num) {
    if (num < 0 || num >= static_cast<int>(list.size())) return nullptr;
    return &list[static_cast<size_t>(num)];
}

} // namespace

// Works in three passes: find the controllers and scrollers, hook this stage's handlers to them,
// then start them. The handlers tell the carousels apart by comparing with the myPlayerManager
// fields, so those must be filled before any carousel asks for something, and the handlers must be
// hooked before MyStart.
void MyCube::MyStartCarousels() {
    // Controllers, then scrollers, of the three carousel objects.
    tv::GameObject* objects[3] = {myScrollObject.get(), myScrollObject_Shape.get(),
                                  myScrollObject_Color.get()};
    // Pointers to the fields, so that the loops below assign the members themselves. All three
    // arrays keep the same order (main, shape, colour); a new carousel needs a row in each.
    tv::Ref<MyPlayerManager>* managers[3] = {&myPlayerManager, &myPlayerManager_Shape,
                                             &myPlayerManager_Color};
    tv::Ref<MyHorizontalScrollSnap>* scrollers[3] = {&myScrollSnapScript, &myScrollSnapScript_Shape,
                                                     &myScrollSnapScript_Color};
    for (int i = 0; i < 3; ++i)
        *managers[i] = objects[i] ? objects[i]->getComponent<MyPlayerManager>() : nullptr;
    for (int i = 0; i < 3; ++i)
        *scrollers[i] =
            objects[i] ? objects[i]->getComponentInChildren<MyHorizontalScrollSnap>(true) : nullptr;

    // The handlers capture a tv::Ref and test it instead of using a bare `this`: with no stage
    // behind it they answer with an empty list, null or nothing.
    tv::Ref<MyCube> self(this);
    for (int i = 0; i < 3; ++i) {
        MyPlayerManager* carousel = managers[i]->get();
        if (!carousel) continue;
        carousel->myPlayerDelegate_MyPlayerNames.add([self](MyPlayerManager* c) {
            return self ? self->Handle_MyDelegate_MyPlayerNames(c) : std::vector<std::string>{};
        });
        carousel->myPlayerDelegate_MyPlayerChanged.add([self](MyPlayerManager* c, int num) {
            if (self) self->Handle_MyDelegate_MyPlayerChanged(c, num);
        });
        carousel->myPlayerDelegate_MyPlayerChoice.add([self](MyPlayerManager* c, int num) {
            return self ? self->Handle_MyDelegate_MyPlayerChoice(c, num) : nullptr;
        });
        carousel->myPlayerDelegate_MyPlayerBall.add([self](MyPlayerManager* c, int num) {
            return self ? self->Handle_MyDelegate_MyPlayerBall(c, num) : nullptr;
        });
    }

    // Handlers are hooked to every carousel found, but the shape and colour ones start only in the
    // designer app.
    if (myPlayerManager) myPlayerManager->MyStart();
    if (myApp == MyApp::TorvaneDesigner) {
        if (myPlayerManager_Shape) myPlayerManager_Shape->MyStart();
        if (myPlayerManager_Color) myPlayerManager_Color->MyStart();
    }
}

// Position in the answer stands for the index later passed as `num`. A design or shape without a
// name therefore gives an empty string instead of being left out, which would move the entries
// behind it.
std::vector<std::string> MyCube::Handle_MyDelegate_MyPlayerNames(MyPlayerManager* carousel) {
    std::vector<std::string> names;
    auto nameOf = [](const MySpinner_Properties& p) { return p.myName.value_or(std::string()); };
    if (carousel && carousel == myPlayerManager.get()) {
        if (mySpinnerProperties_Custom)
            for (const auto& p : *mySpinnerProperties_Custom)
                names.push_back(nameOf(p));
    } else if (carousel && carousel == myPlayerManager_Shape.get()) {
        for (const auto& p : mySpinnerProperties_Shapes)
            names.push_back(nameOf(p));
    } else if (carousel && carousel == myPlayerManager_Color.get()) {
        for (const auto& c : mySpinner_Colors)
            if (c) names.push_back(c->myName);
    }
    return names;
}

// All carousels share one choice template, so neither argument matters. The copy is switched on
// explicitly, whatever the state of the template.
tv::GameObject* MyCube::Handle_MyDelegate_MyPlayerChoice(MyPlayerManager* carousel, int num) {
    (void)carousel;
    (void)num;
    if (!myBall_Choice) return nullptr;
    tv::GameObject& choice = tv::GameObject::instantiate(*myBall_Choice);
    choice.setActive(true);
    return &choice;
}

// Models for the main and shape carousels come back unstyled, and MyStyleSpinnerForBallNum dresses
// them by the same index. A colour swatch gets its material here, since that method has no case
// for the colour carousel.
tv::GameObject* MyCube::Handle_MyDelegate_MyPlayerBall(MyPlayerManager* carousel, int num) {
    if (!carousel) return nullptr;
    if (carousel == myPlayerManager.get()) {
        if (!mySpinnerProperties_Custom) return nullptr;
        const MySpinner_Properties* entry = entryAt(*mySpinnerProperties_Custom, num);
        return entry ? newPreviewOfShape(entry->MyGet_Shape()) : nullptr;
    }
    if (carousel == myPlayerManager_Shape.get()) {
        const MySpinner_Properties* entry = entryAt(mySpinnerProperties_Shapes, num);
        return entry ? newPreviewOfShape(entry->MyGet_Shape()) : nullptr;
    }
    if (carousel == myPlayerManager_Color.get()) {
        // Checked before the copy is made, so a bad index leaves no stray swatch in the scene.
        if (!myColorObject || num < 0 || num >= static_cast<int>(mySpinner_Colors.size())) return nullptr;
        const MySpinner_Color* color = mySpinner_Colors[static_cast<size_t>(num)].get();
        tv::GameObject& swatch = tv::GameObject::instantiate(*myColorObject);
        if (auto* renderer = swatch.getComponent<tv::MeshRenderer>(); renderer && color)
            renderer->material = color->myMaterial;
        return &swatch;
    }
    return nullptr;
}

void MyCube::Handle_MyDelegate_MyPlayerChanged(MyPlayerManager* carousel, int num) {
    if (!carousel) return;
    if (carousel != myPlayerManager.get()) return MyHandleDesignerCarouselChanged(carousel, num);
    if (!mySpinnerProperties_Custom) return;
    const MySpinner_Properties* entry = entryAt(*mySpinnerProperties_Custom, num);
    if (!entry) return;
    // An entry that is none can be selected but isn't remembered as the place to return to. Going
    // from design 2 to an empty slot 4 leaves 2 here and sets myCurrentCustomSpinner to 4;
    // cancelling the designer then goes back to 2.
    if (!entry->MyIsNone()) myPreviousCurrentCustomSpinner = num;
    myCurrentCustomSpinner = num;
    // Kept with the next save of the store.
    tv::Settings::setInt(kLastSpinnerKey, num);
    if (const MySpinner_Properties* current = MyCurrentCustomSpinnerProperty())
        MyStyleCustomSpinnerForDescription(*current);
}

void MyCube::MyStyleSpinnerForBallNum(MyPlayerManager* carousel, tv::GameObject* model, int num) {
    if (!carousel || !model) return;
    if (carousel == myPlayerManager.get()) {
        if (!mySpinnerProperties_Custom) return;
        if (const MySpinner_Properties* entry = entryAt(*mySpinnerProperties_Custom, num))
            MyStyleSpinnerForDescription(model, *entry);
    } else if (carousel == myPlayerManager_Shape.get()) {
        if (const MySpinner_Properties* entry = entryAt(mySpinnerProperties_Shapes, num))
            MyStyleSpinnerForDescription(model, *entry);
    }
}

// At most one scroller may react in a given state: the main one in Intro, the open page's one in
// Customize, none elsewhere. The null test comes first because a null scroller would otherwise
// equal a field that was never filled.
bool MyCube::MyScrollSnapShouldBeActive(const MyHorizontalScrollSnap* scroller) const {
    if (!scroller || !myGameManager) return false;
    switch (myGameManager->myGameStatus) {
    case ::MyGameStatus::Intro:
        return scroller == myScrollSnapScript.get();
    case ::MyGameStatus::Customize:
        if (myCustomizeType == MyCustomizeType::Shape) return scroller == myScrollSnapScript_Shape.get();
        return scroller == myScrollSnapScript_Color.get();
    default:
        return false;
    }
}

// Does nothing while designing, so the main carousel keeps its preview until the status has left
// Customize. MyButtonAction_Customize_Save therefore changes the status before it restyles the
// slot.
void MyCube::MyRebuildCurrentPreview(const MySpinner_Properties& properties) {
    if (myGameManager && myGameManager->myGameStatus == ::MyGameStatus::Customize) return;
    if (!myPlayerManager || myCurrentCustomSpinner < 0 ||
        myCurrentCustomSpinner >= static_cast<int>(myPlayerManager->myBallChoices.size()))
        return;
    MyBallChoice* choice = myPlayerManager->myBallChoices[static_cast<size_t>(myCurrentCustomSpinner)].get();
    if (!choice) return;
    // Built before the old model is given up: if the shape has no model, the present preview
    // stays.
    tv::GameObject* preview = newPreviewOfShape(properties.MyGet_Shape());
    if (!preview) return;
    // MyChangeBall styles the model for its choice; styling with `properties` afterwards makes the
    // given description the one that shows.
    choice->MyChangeBall(preview);
    MyStyleSpinnerForDescription(preview, properties);
}
