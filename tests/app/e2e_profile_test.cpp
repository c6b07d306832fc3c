// The profile screen through the real dunmarel program, headless, driven by
// its automation driver: the customer edits the details and the delivery
// region, saves, and the next start shows them again with the region
// preselected; a JPEG chosen through the file picker (by a typed path and by
// clicking through folders) becomes the picture; a file that is no picture is
// refused with a message; the verification link, opened by another program,
// makes the next showing read "VERIFIED"; and the reset request is sent.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backend/Backend.h"
#include "backend/accounts/AccountStore.h"
#include "backend/seed/GarmentPicture.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const char* const kRegister =
    "waitfor //LoginPanel visible 30\n"
    "waitfor //FaderPanel hidden\n"
    "click //CreateNewUserButton\n"
    "waitfor //RegisterPanel visible\n"
    "waitfor //FaderPanel hidden\n"
    "type //RegisterPanel/NameInputField Dewi\n"
    "type //RegisterPanel/PhoneNumberInputField 0811\n"
    "type //RegisterPanel/EmailInputField dewi@example.com\n"
    "type //RegisterPanel/PasswordInputField dewi-pass-1\n"
    "click //RegisterButton\n"
    "waitfor //HomePanel visible 30\n"
    "waitfor //LoadingPanel hidden 30\n"
    "waitfor //FaderPanel hidden\n";

// After a start with the saved sign-in: the profile screen shown and filled,
// and the loading pass's banner gone from over its top (it stays five seconds).
const char* const kOpenProfile =
    "waitfor //HomePanel visible 30\n"
    "waitfor //LoadingPanel hidden 30\n"
    "waitfor //FaderPanel hidden\n"
    "wait 5.5\n"
    "click //BottomPanel//Profile\n"
    "waitfor //ProfilePanel visible\n"
    "waitfor //BusyPanel hidden 10\n";

class E2EProfile : public ::testing::Test {
protected:
    testsupport::TempDir temp{"dunmarel-e2e-profile"};
    const fs::path& dir = temp.Path();

    testsupport::ProgramResult Run(const std::string& script, const std::string& arguments = "") {
        return testsupport::RunHeadless(dir, script, arguments);
    }
    std::string WriteJpeg(const std::string& name, backend::seed::GarmentShape shape) {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << backend::seed::DrawGarmentJpeg(shape, {30, 90, 60}, backend::seed::FabricPattern::Stripes);
        return (dir / name).string();
    }
};

TEST_F(E2EProfile, EditedDetailsAndRegionAreSavedAndPreselectedAtTheNextStart) {
    auto edited = Run(std::string(kRegister) +
                      "click //BottomPanel//Profile\n"
                      "waitfor //ProfilePanel visible\n"
                      "waitfor //BusyPanel hidden 10\n"
                      "expect //ProfilePanel//EmailInputField text=dewi@example.com\n"
                      "expect //ProfilePanel//UsernameInputField disabled\n"
                      "expect //ProfilePanel//SaveButton disabled\n"
                      "click //ProfilePanel//EditButton\n"
                      "expect //ProfilePanel//UsernameInputField interactable\n"
                      "expect //ProfilePanel//EmailInputField disabled\n"
                      "expect //ProfilePanel//EditButton disabled\n"
                      "type //ProfilePanel//UsernameInputField Dewi Sartika\n"
                      "type //ProfilePanel//PhoneInputField 0812-555\n"
                      "type //ProfilePanel//AddressInputField Jl. Sudirman 5\n"
                      "select //ProfilePanel//GenderDropDown 1\n"
                      "select //ProfilePanel//ProvinceDropdown 1\n"
                      "waitfor //BusyPanel hidden 10\n"
                      "expect //ProfilePanel//CityDropdown text=-\n"
                      "select //ProfilePanel//CityDropdown 1\n"
                      "waitfor //BusyPanel hidden 10\n"
                      "select //ProfilePanel//SubdistrictDropdown 1\n"
                      "click //ProfilePanel//SaveButton\n"
                      "waitfor //BusyPanel hidden 10\n"
                      "expect //ProfilePanel//SaveButton disabled\n"
                      "expect //ProfilePanel//EditButton interactable\n"
                      "log\n");
    ASSERT_EQ(edited.status, 0) << edited.output;

    auto again = Run(std::string(kOpenProfile) +
                     // The first city of its province and the first subdistrict of its city.
                     "waitfor //ProfilePanel//SubdistrictDropdown text=\"Abiansemal\" 10\n"
                     "expect //ProfilePanel//UsernameInputField text=Dewi Sartika\n"
                     "expect //ProfilePanel//PhoneInputField text=0812-555\n"
                     "expect //ProfilePanel//AddressInputField text=Jl. Sudirman 5\n"
                     "expect //ProfilePanel//GenderDropDown text=Female\n"
                     "expect //ProfilePanel//ProvinceDropdown text=Bali\n"
                     "expect //ProfilePanel//CityDropdown text=Kabupaten Badung\n"
                     // Another province: its cities, none chosen, and no subdistrict
                     // left over; such a region is not saved until it is complete.
                     "click //ProfilePanel//EditButton\n"
                     "select //ProfilePanel//ProvinceDropdown 3\n"
                     "waitfor //BusyPanel hidden 10\n"
                     "expect //ProfilePanel//CityDropdown text=-\n"
                     "expect //ProfilePanel//SubdistrictDropdown text=-\n"
                     "click //ProfilePanel//SaveButton\n"
                     "waitfor //MessageDialog visible\n"
                     "expect //MessageDialog/Message text=Choose the city and the subdistrict of the delivery region\n"
                     "click //MessageDialog/Ok\n"
                     "expect //ProfilePanel//SaveButton interactable\n");
    EXPECT_EQ(again.status, 0) << again.output;
    // Nothing of the incomplete region reached the store.
    auto third = Run(std::string(kOpenProfile) + "waitfor //ProfilePanel//SubdistrictDropdown text=\"Abiansemal\" 10\n"
                                                 "expect //ProfilePanel//ProvinceDropdown text=Bali\n");
    EXPECT_EQ(third.status, 0) << third.output;
}

TEST_F(E2EProfile, AJpegChosenByTypedPathOrByClickingBecomesThePictureAndANonPictureIsRefused) {
    const std::string typed = WriteJpeg("pictures/me.JPG", backend::seed::GarmentShape::Jacket);
    WriteJpeg("pictures/trip/beach.jpeg", backend::seed::GarmentShape::Dress);
    std::ofstream(dir / "pictures" / "fake.jpg") << "this is no picture";
    ASSERT_EQ(Run(kRegister).status, 0);

    auto picked = Run(std::string(kOpenProfile) +
                      "dump //ProfilePictureImage\n"
                      "click //ChangePictureButton\n"
                      "waitfor //FileBrowser visible\n"
                      "type //PathInputField " + typed + "\n"
                      "key enter\n"
                      "waitfor //FileBrowser hidden\n"
                      "waitfor //BusyPanel hidden 20\n"
                      "wait 1\n"
                      "dump //ProfilePictureImage\n"
                      "log\n"
                      // The picker starts in the folder of the file chosen last. The
                      // second picture is stored over the first, at the same address,
                      // and is fetched again all the same.
                      "click //ChangePictureButton\n"
                      "waitfor //FileBrowser visible\n"
                      "expect //PathInputField text=" + (dir / "pictures").string() + "/\n"
                      "click //FileBrowser//trip\n"
                      "click //FileBrowser//beach.jpeg\n"
                      "waitfor //BusyPanel hidden 20\n"
                      "wait 1\n"
                      "log\n"
                      // A file named .jpg that is no picture: refused, and said so.
                      "click //ChangePictureButton\n"
                      "waitfor //FileBrowser visible\n"
                      "type //PathInputField ../fake.jpg\n"
                      "key enter\n"
                      "waitfor //MessageDialog visible 20\n"
                      "expect //MessageDialog/Message text=The picture was not uploaded: The file is not a JPEG or PNG picture\n"
                      "expect //BusyPanel hidden\n"
                      "click //MessageDialog/Ok\n"
                      // No file chosen: the wait ends at once.
                      "click //ChangePictureButton\n"
                      "waitfor //FileBrowser visible\n"
                      "click //FileBrowser//CancelButton\n"
                      "waitfor //FileBrowser hidden\n"
                      "expect //BusyPanel hidden\n"
                      "dump //ProfilePictureImage\n");
    ASSERT_EQ(picked.status, 0) << picked.output;
    // The placeholder until the first picture came; then it, kept after the refusal and the cancel.
    std::vector<std::string> shown;
    for (std::size_t at = picked.output.find("ProfilePictureImage | Image | "); at != std::string::npos;
         at = picked.output.find("ProfilePictureImage | Image | ", at + 1)) {
        const auto begin = at + std::string("ProfilePictureImage | Image | ").size();
        shown.push_back(picked.output.substr(begin, picked.output.find(' ', begin) - begin));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"placeholder", "profile_picture.png", "profile_picture.png"})) << picked.output;
    // Each stored picture was downloaded once: the first through the profile's
    // change notification, the second after its save.
    const std::string fetched = "[GuiManager] Texture Done: profile_picture.png";
    const auto first = picked.output.find(fetched);
    ASSERT_NE(first, std::string::npos) << picked.output;
    const auto second = picked.output.find(fetched, first + 1);
    ASSERT_NE(second, std::string::npos) << picked.output;
    EXPECT_EQ(picked.output.find(fetched, second + 1), std::string::npos) << picked.output;
}

TEST_F(E2EProfile, TheVerificationLinkOpenedElsewhereReadsVerifiedAtTheNextShowingAndTheResetIsSent) {
    backend::BackendOptions options;
    options.dataDir = dir / "backend";
    options.seedDemoShop = false;
    options.log = [](const std::string&) {};
    backend::Backend server(options);
    server.Start();
    const std::string useServer = "--backend " + server.BaseUrl();
    ASSERT_EQ(Run(kRegister, useServer).status, 0);

    auto asked = Run(std::string(kOpenProfile) +
                     "expect //ProfilePanel//VerifiedText text=NOT VERIFIED\n"
                     "click //ProfilePanel//VerifyButton\n"
                     "waitfor //MessageDialog visible\n"
                     "expect //MessageDialog/Title text=Verify Email\n"
                     "expect //MessageDialog/Message text=Check your email\n"
                     "click //MessageDialog/Ok\n"
                     "expect //ProfilePanel//VerifyButton disabled\n"
                     "click //ProfilePanel//ResetButton\n"
                     "waitfor //MessageDialog visible 10\n"
                     "expect //MessageDialog/Title text=Reset Password\n"
                     "click //MessageDialog/Ok\n"
                     "expect //ProfilePanel//ResetButton disabled\n"
                     "expect //ProfilePanel//ResetButton text=Check Your Email\n"
                     "wait 1\n",
                     useServer);
    ASSERT_EQ(asked.status, 0) << asked.output;

    auto mails = backend::accounts::ReadOutbox(dir / "backend");
    std::string verifyLink;
    bool resetSent = false;
    for (const auto& mail : mails) {
        EXPECT_EQ(mail.to, "dewi@example.com");
        if (mail.requestType == "VERIFY_EMAIL") verifyLink = mail.link;
        if (mail.requestType == "PASSWORD_RESET") resetSent = true;
    }
    EXPECT_TRUE(resetSent);
    ASSERT_FALSE(verifyLink.empty());
    auto opened = testsupport::RunCommand("curl -s --noproxy '*' '" + verifyLink + "'");
    ASSERT_NE(opened.output.find("Your email has been verified"), std::string::npos) << opened.output;

    auto verified = Run(std::string(kOpenProfile) + "waitfor //ProfilePanel//VerifiedText text=\"VERIFIED\" 10\n"
                                                    "expect //ProfilePanel//VerifyButton disabled\n",
                        useServer);
    EXPECT_EQ(verified.status, 0) << verified.output;
}

} // namespace
