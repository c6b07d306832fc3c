#pragma once
// For scripts, which have no browser: does on an identity provider's sign-in
// page what a person does there. It loads the page, checks that it is that
// provider's (its title names the provider), puts the account into the
// form's text field, presses the button with the asked text ("Allow",
// "Cancel") and follows the answer's redirects as a browser would, which
// delivers the answer to the app's loopback address.

#include <functional>
#include <string>

namespace platform::oauth {

struct SignInPageAction {
    std::string Address;  // the page, as the app opened it
    std::string Provider; // a word the page's title holds ("facebook"), any case
    std::string Account;
    std::string Button; // "Allow", "Cancel", any case
};

// Runs frames with runFrame while it waits (the app's loopback listener is
// served by the frame loop). Empty on success, else what went wrong.
std::string AnswerSignInPage(const SignInPageAction& action, const std::function<void()>& runFrame,
                             double timeoutSeconds = 60);

} // namespace platform::oauth
