// Showing a description: on the big spinner (its shape, rig, colours and the scene's day or night
// mode) or on a preview model (its colours).
#include "catalogue/MyBallChoice.h"
#include "catalogue/MyPlayerManager.h"
#include "platform/render.h"
#include "presentation/MyGradientBackground.h"
#include "stage/MyCube.h"
#include "stage/MySpinner.h"

namespace {

// The model's own rig wins over one in its children. The result may be null, which the callers
// test.
MySpinner* rigOf(tv::GameObject* model) {
    if (!model) return nullptr;
    if (auto* rig = model->getComponent<MySpinner>()) return rig;
    return model->getComponentInChildren<MySpinner>(true);
}

} // namespace

// The result may be null, and outside the Customize status it points into the list, so it must not
// be kept once the list grows or is loaded again.
MySpinner_Properties* MyCube::MyCurrentCustomSpinnerProperty() {
    if (myGameManager && myGameManager->myGameStatus == ::MyGameStatus::Customize)
        return &myTempCustomSpinnerProperties;
    if (!mySpinnerProperties_Custom || myCurrentCustomSpinner < 0 ||
        myCurrentCustomSpinner >= static_cast<int>(mySpinnerProperties_Custom->size()))
        return nullptr;
    return &(*mySpinnerProperties_Custom)[static_cast<size_t>(myCurrentCustomSpinner)];
}

void MyCube::MyStyleSpinnerForDescription(tv::GameObject* spinnerObject,
                                          const MySpinner_Properties& spinnerProperties) {
    // An empty description leaves the big spinner as it was, while a preview model still receives
    // the colours.
    const bool isBigSpinner = spinnerObject && spinnerObject == mySpinnerForReal.get();
    if (!isBigSpinner || !spinnerProperties.MyIsNone()) {
        if (MySpinner* rig = rigOf(spinnerObject)) rig->MyUpdateColor(spinnerProperties);
    }

    if (isBigSpinner && !spinnerProperties.MyIsNone()) {
        // A shape the table lacks (a design stored by another build) keeps the model now shown.
        if (MySpinner_Shape* shape = spinnerProperties.MyGet_Shape(); shape && shape->mySpinner) {
            // All models are switched off before the chosen one is switched on, so that two shapes
            // from the table are not shown together.
            for (const auto& entry : mySpinner_Shapes)
                if (entry && entry->mySpinner) entry->mySpinner->setActive(false);
            shape->mySpinner->setActive(true);
            // The rig is taken from the model just shown and coloured again, because the search
            // from the big spinner's object stops at the first rig it finds, which may belong to
            // another model.
            mySpinnerForReal_Spinner = rigOf(shape->mySpinner.get());
            if (mySpinnerForReal_Spinner) mySpinnerForReal_Spinner->MyUpdateColor(spinnerProperties);
        }

        if (!myGameManager) myGameManager = MyGameManager::Instance();
        MyGradientBackground* background = myBG ? myBG->getComponent<MyGradientBackground>() : nullptr;
        // Light, dark flag and background change together: night uses intensity 0.25 and a single
        // colour, day uses 1.25 and the gradient.
        if (spinnerProperties.MyNightMode()) {
            if (myGameManager) {
                if (myGameManager->myDirectionalLight) myGameManager->myDirectionalLight->intensity = 0.25f;
                myGameManager->myDarkMode = true;
            }
            if (background) background->MySetSingleColor();
        } else {
            if (myGameManager) {
                if (myGameManager->myDirectionalLight) myGameManager->myDirectionalLight->intensity = 1.25f;
                if (myGameManager->myDirectionalLight_UI)
                    myGameManager->myDirectionalLight_UI->intensity = 1.25f;
                myGameManager->myDarkMode = false;
            }
            if (background) background->MySetGradientColor();
        }
        if (tv::Camera* camera = tv::Camera::main()) camera->allowHDR = true;
    }

    tv::scene::unloadUnusedAssets();
}

void MyCube::MyStyleCustomSpinnerForDescription(const MySpinner_Properties& properties) {
    // Only this call can change the shape and the scene's mode. The calls for the shape previews
    // pass other models, so they stop at the colours.
    MyStyleSpinnerForDescription(mySpinnerForReal.get(), properties);
    MyRebuildCurrentPreview(properties);
    // The shape previews wear the current design's colours, each keeping its own shape.
    if (myPlayerManager_Shape)
        for (const auto& choice : myPlayerManager_Shape->myBallChoices)
            if (choice && choice->myBall) MyStyleSpinnerForDescription(choice->myBall.get(), properties);
}
