// Lets its object drift slowly downward and come back in at the top at a random horizontal place.
#include "presentation/MyFloatingPlatform.h"

#include "platform/time.h"

void MyFloatingPlatform::update() {
    myPosition.y -= 0.1f * tv::Time::deltaTime();
    if (myPosition.y < -1) MySetPositionAtTop();
    transform().setLocalPosition(myPosition);
}

void MyFloatingPlatform::MySetPositionAtTop() {
    myPosition = {myRandomX(), 1, 1};
}

void MyFloatingPlatform::MySetPositionAnywhere() {
    float x = myRandomX();
    float y = myRandomY();
    myPosition = {x, y, myRandomZ()};
}

float MyFloatingPlatform::myRandomX() {
    return tv::Random::global().range(-1.0f, 1.0f);
}

float MyFloatingPlatform::myRandomY() {
    return tv::Random::global().range(-1.0f, 1.0f);
}
