// SWebBrowser: the embedded browser. Headless: nothing is rendered or fetched. Navigation, scripts and bindings are
// journaled ("SWebBrowser::LoadURL", "SWebBrowser::LoadString", "SWebBrowser::ExecuteJavascript",
// "SWebBrowser::BindUObject", "SWebBrowser::UnbindUObject"); tests complete loads and send console messages
// through the browser seams, and call bound objects' functions the way the page would. A navigation drops the
// bindings that were not made permanent.
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SCompoundWidget.h"
#include "Framework/SlateDelegates.h"
#include "Math/Color.h"
#include "Misc/Optional.h"
#include "UObject/WeakObjectPtrTemplates.h"

class UObject;
class IWebBrowserWindow;

enum class EWebBrowserConsoleLogSeverity
{
	Default,
	Verbose,
	Debug,
	Info,
	Warning,
	Error,
	Fatal,
};

DECLARE_DELEGATE_FourParams(FOnConsoleMessageDelegate, const FString& /*Message*/, const FString& /*Source*/, int32 /*Line*/, EWebBrowserConsoleLogSeverity /*Severity*/);
DECLARE_DELEGATE_RetVal_OneParam(bool, FOnBeforePopupDelegate, FString /*Url*/);

class WEBBROWSER_API SWebBrowser : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SWebBrowser)
		: _InitialURL(TEXT("https://www.google.com")), _ShowControls(true), _ShowAddressBar(false), _ShowErrorMessage(true), _SupportsTransparency(false),
		  _SupportsThumbMouseButtonNavigation(true), _ShowInitialThrobber(true), _BackgroundColor(255, 255, 255, 255), _BrowserFrameRate(24),
		  _ViewportSize(FVector2D(0.0, 0.0))
		{}
		SLATE_ARGUMENT(FString, InitialURL)
		SLATE_ARGUMENT(TOptional<FString>, ContentsToLoad)
		SLATE_ARGUMENT(bool, ShowControls)
		SLATE_ARGUMENT(bool, ShowAddressBar)
		SLATE_ARGUMENT(bool, ShowErrorMessage)
		SLATE_ARGUMENT(bool, SupportsTransparency)
		SLATE_ARGUMENT(bool, SupportsThumbMouseButtonNavigation)
		SLATE_ARGUMENT(bool, ShowInitialThrobber)
		SLATE_ARGUMENT(FColor, BackgroundColor)
		SLATE_ARGUMENT(int, BrowserFrameRate)
		SLATE_ATTRIBUTE(FVector2D, ViewportSize)
		SLATE_EVENT(FSimpleDelegate, OnLoadCompleted)
		SLATE_EVENT(FSimpleDelegate, OnLoadError)
		SLATE_EVENT(FSimpleDelegate, OnLoadStarted)
		SLATE_EVENT(FOnTextChanged, OnTitleChanged)
		SLATE_EVENT(FOnTextChanged, OnUrlChanged)
		SLATE_EVENT(FOnConsoleMessageDelegate, OnConsoleMessage)
		SLATE_EVENT(FOnBeforePopupDelegate, OnBeforePopup)
	SLATE_END_ARGS()

	SWebBrowser() = default;
	~SWebBrowser() override;

	void Construct(const FArguments& InArgs, const TSharedPtr<IWebBrowserWindow>& InWebBrowserWindow = nullptr);

	void LoadURL(FString NewURL);
	void LoadString(FString Contents, FString DummyURL);
	void Reload();
	void StopLoad();
	FText GetTitleText() const { return FText::GetEmpty(); }
	FString GetUrl() const { return Url; }
	FText GetAddressBarUrlText() const { return FText::FromString(Url); }
	bool IsLoaded() const { return bLoaded; }
	bool IsLoading() const { return !bLoaded && !Url.IsEmpty(); }
	bool CanGoBack() const { return false; }
	bool CanGoForward() const { return false; }

	void ExecuteJavascript(const FString& ScriptText);
	/** The page sees the object as window.ue.<name in lower case>. */
	void BindUObject(const FString& Name, UObject* Object, bool bIsPermanent = true);
	void UnbindUObject(const FString& Name, UObject* Object, bool bIsPermanent = true);

	/** Stand-in state read by the browser seams. */
	struct FStandInBinding
	{
		FString Name;
		TWeakObjectPtr<UObject> Object;
		bool bPermanent = true;
	};
	const TArray<FStandInBinding>& GetStandInBindings() const { return Bindings; }
	/** The statements run so far, while the UI journal records (see StandIn/SlateJournal.h). */
	const TArray<FString>& GetStandInExecutedScripts() const { return ExecutedScripts; }
	FString GetStandInLoadedContents() const { return LoadedContents; }
	FColor GetStandInBackgroundColor() const { return BackgroundColor; }
	int32 GetStandInFrameRate() const { return FrameRate; }
	bool GetStandInShowControls() const { return bShowControls; }
	bool GetStandInShowAddressBar() const { return bShowAddressBar; }
	bool GetStandInShowErrorMessage() const { return bShowErrorMessage; }
	bool GetStandInSupportsTransparency() const { return bSupportsTransparency; }
	/** The page's number in the real-browser mode's addresses. */
	int32 GetStandInPageId() const { return StandInPageId; }

	/** Used by the browser seams. */
	void StandInCompleteLoad();
	void StandInSendConsoleMessage(const FString& Message, const FString& Source, int32 Line, EWebBrowserConsoleLogSeverity Severity);

private:
	void Navigate(const FString& NewUrl);

	FString Url;
	FString LoadedContents;
	bool bLoaded = false;
	FColor BackgroundColor;
	int32 FrameRate = 24;
	bool bShowControls = true;
	bool bShowAddressBar = false;
	bool bShowErrorMessage = true;
	bool bSupportsTransparency = false;
	FSimpleDelegate OnLoadCompleted;
	FSimpleDelegate OnLoadError;
	FSimpleDelegate OnLoadStarted;
	FOnConsoleMessageDelegate OnConsoleMessage;
	TArray<FStandInBinding> Bindings;
	TArray<FString> ExecutedScripts;
	int32 StandInPageId = 0;
};
