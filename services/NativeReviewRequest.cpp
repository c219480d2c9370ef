// The in-app review prompt goes to the platform, which on the desktop has none.
#include "services/NativeReviewRequest.h"

#include "platform/links.h"

bool NativeReviewRequest::RequestReview() {
    return tv::links::requestReview();
}
