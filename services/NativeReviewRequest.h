// The platform's in-app review prompt. The desktop has none, so the game shows its own rate screen.
#pragma once

class NativeReviewRequest {
public:
    /// Asks the platform for its in-app review prompt; true when the platform took the request.
    static bool RequestReview();
};
