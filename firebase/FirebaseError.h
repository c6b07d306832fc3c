#pragma once
// The numeric codes the clients put on failed tasks. They are the numbers of
// the authentication service's error enumeration, which names every backend
// failure when it is shown; only the codes these clients produce are listed.
//
//   accounts      the server's error message, mapped as in auth/AuthErrorMapping.h
//   every client  no answer, a time-out or a reply cut short: NetworkRequestFailed
//                 an answer that does not read as the expected document: Failure
//                 HTTP 429: TooManyRequests; other error statuses: Failure
//   database      "Permission denied" (401/403): OperationNotAllowed,
//                 "Auth token is expired": UserTokenExpired,
//                 "Could not parse auth token.": InvalidUserToken; a listener the
//                 server cancels or refuses: OperationNotAllowed
//   file store    401: InvalidUserToken (NoSignedInUser when no token was sent),
//                 403: OperationNotAllowed, 404: Failure with the server's message
//   functions     an error status: Failure (429: TooManyRequests)
//   remote config a throttled fetch (429): TooManyRequests
//   analytics     an event the endpoint refuses: Failure

#include <string>

#include "engine/tasks/Failure.h"

namespace firebase {

enum class ErrorCode : int {
    None = 0,
    Failure = 1,
    InvalidCustomToken = 2,
    CustomTokenMismatch = 3,
    InvalidCredential = 4,
    UserDisabled = 5,
    OperationNotAllowed = 7,
    EmailAlreadyInUse = 8,
    RequiresRecentLogin = 9,
    CredentialAlreadyInUse = 10,
    InvalidEmail = 11,
    WrongPassword = 12,
    TooManyRequests = 13,
    UserNotFound = 14,
    NoSuchProvider = 16,
    InvalidUserToken = 17,
    UserTokenExpired = 18,
    NetworkRequestFailed = 19,
    InvalidApiKey = 20,
    AppNotAuthorized = 21,
    WeakPassword = 23,
    NoSignedInUser = 24,
    ApiNotAvailable = 25,
    ExpiredActionCode = 26,
    InvalidActionCode = 27,
    InvalidMessagePayload = 28,
    InvalidPhoneNumber = 29,
    MissingPhoneNumber = 30,
    InvalidRecipientEmail = 31,
    InvalidSender = 32,
    InvalidVerificationCode = 33,
    InvalidVerificationId = 34,
    MissingVerificationCode = 35,
    MissingVerificationId = 36,
    MissingEmail = 37,
    MissingPassword = 38,
    QuotaExceeded = 39,
    SessionExpired = 41,
    AppNotVerified = 42,
    CaptchaCheckFailed = 44,
    MissingAppCredential = 46,
    InvalidClientId = 47,
    InvalidContinueUri = 48,
    MissingContinueUri = 49,
    MissingIosBundleId = 52,
    UnauthorizedDomain = 54,
    DynamicLinkNotActivated = 57,
    Cancelled = 58,
    InvalidProviderId = 59,
    TenantIdMismatch = 62,
    UnsupportedTenantOperation = 63,
    InvalidLinkDomain = 64,
    RejectedCredential = 65,
    PhoneNumberNotFound = 66,
    InvalidTenantId = 67,
    MissingClientIdentifier = 68,
    MissingMultiFactorSession = 69,
    MissingMultiFactorInfo = 70,
    InvalidMultiFactorSession = 71,
    MultiFactorInfoNotFound = 72,
    AdminRestrictedOperation = 73,
    UnverifiedEmail = 74,
    SecondFactorAlreadyEnrolled = 75,
    MaximumSecondFactorCountExceeded = 76,
    UnsupportedFirstFactor = 77,
    EmailChangeNeedsVerification = 78,
};

inline engine::Failure MakeFailure(ErrorCode code, std::string message) {
    return engine::Failure::WithCode(static_cast<int>(code), std::move(message));
}

} // namespace firebase
