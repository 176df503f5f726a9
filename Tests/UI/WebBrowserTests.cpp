// Browser: script journal, load and console events, bindings across navigations, calls from the page.
#include "UITestSupport.h"
#include "SWebBrowser.h"
#include "WebBrowserModule.h"
#include "StandIn/WebBrowserSeams.h"
#include "UObject/GeneratedCppIncludes.h"
#include "UObject/UnrealType.h"

using namespace UE::StandIn;
using namespace UE::StandIn::Test;

/** A bridge-like object whose functions the page calls. */
class UBrowserTestBridge : public UObject
{
	DECLARE_CLASS(UBrowserTestBridge, UObject, CLASS_None, CASTCLASS_None, TEXT("/Script/UITests"), NO_API)
public:
	UBrowserTestBridge() = default;

	FString LastCall;

	DECLARE_FUNCTION(execDescribe)
	{
		const FString Text = CastField<FStrProperty>(Stack.Node->FindPropertyByName(TEXT("Text")))->GetPropertyValue_InContainer(Stack.Locals);
		const int32 Count = CastField<FIntProperty>(Stack.Node->FindPropertyByName(TEXT("Count")))->GetPropertyValue_InContainer(Stack.Locals);
		const bool bFlag = CastField<FBoolProperty>(Stack.Node->FindPropertyByName(TEXT("bFlag")))->GetPropertyValue_InContainer(Stack.Locals);
		const float Scale = CastField<FFloatProperty>(Stack.Node->FindPropertyByName(TEXT("Scale")))->GetPropertyValue_InContainer(Stack.Locals);
		const TArray<FString>& Items = *Stack.Node->FindPropertyByName(TEXT("Items"))->ContainerPtrToValuePtr<TArray<FString>>(Stack.Locals);
		FString& Result = *(FString*)RESULT_PARAM;
		Result = FString::Printf(TEXT("%s|%d|%s|%.2f|%s"), *Text, Count, bFlag ? TEXT("yes") : TEXT("no"), Scale, *FString::Join(Items, TEXT(",")));
		static_cast<UBrowserTestBridge*>(Context)->LastCall = Result;
	}

	DECLARE_FUNCTION(execListModels)
	{
		*(TArray<FString>*)RESULT_PARAM = { TEXT("a\"b"), TEXT("c") };
	}

	DECLARE_FUNCTION(execAbort)
	{
		static_cast<UBrowserTestBridge*>(Context)->LastCall = TEXT("abort");
	}
};

IMPLEMENT_CLASS_DESCRIBED(UBrowserTestBridge)
void UBrowserTestBridge::StandInDescribeNative(UE::CoreUObject::Private::FNativeClassDescription& D)
{
	D.DeclareFunction(TEXT("Describe"), &UBrowserTestBridge::execDescribe, FUNC_Public | FUNC_Native | FUNC_BlueprintCallable,
		{ { TEXT("Text"), TEXT("FString") }, { TEXT("Count"), TEXT("int32") }, { TEXT("bFlag"), TEXT("bool") }, { TEXT("Items"), TEXT("TArray<FString>") },
			{ TEXT("Scale"), TEXT("float") } },
		TEXT("FString"));
	D.DeclareFunction(TEXT("ListModels"), &UBrowserTestBridge::execListModels, FUNC_Public | FUNC_Native | FUNC_BlueprintCallable, {}, TEXT("TArray<FString>"));
	D.DeclareFunction(TEXT("Abort"), &UBrowserTestBridge::execAbort, FUNC_Public | FUNC_Native | FUNC_BlueprintCallable, {});
}

namespace
{
	class FBrowserTest : public FUITest
	{
	protected:
		TSharedRef<SWebBrowser> MakeBrowser()
		{
			return SNew(SWebBrowser)
				.ShowControls(false)
				.ShowAddressBar(false)
				.ShowErrorMessage(true)
				.SupportsTransparency(false)
				.BackgroundColor(FColor(21, 21, 21, 255))
				.BrowserFrameRate(30)
				.OnLoadCompleted_Lambda([this]() { Events.Add(TEXT("loaded")); })
				.OnConsoleMessage_Lambda([this](const FString& Message, const FString& Source, int32 Line, EWebBrowserConsoleLogSeverity Severity)
					{
						Events.Add(FString::Printf(TEXT("console %s %s:%d %d"), *Message, *Source, Line, (int32)Severity));
					});
		}

		TArray<FString> Events;
	};
}

TEST_F(FBrowserTest, ScriptsAreJournaledInOrderAndEventsFire)
{
	EXPECT_TRUE(IWebBrowserModule::Get().IsWebBrowserAvailable());
	SetWebBrowserAvailable(false);
	EXPECT_FALSE(IWebBrowserModule::Get().IsWebBrowserAvailable());

	TSharedRef<SWebBrowser> Browser = MakeBrowser();
	EXPECT_EQ(Browser->GetStandInBackgroundColor(), FColor(21, 21, 21, 255));
	EXPECT_EQ(Browser->GetStandInFrameRate(), 30);
	Browser->LoadURL(TEXT("file:///tmp/ui.html"));
	EXPECT_FALSE(Browser->IsLoaded());
	CompleteBrowserLoad(*Browser);
	EXPECT_TRUE(Browser->IsLoaded());
	EXPECT_EQ(Utf8(Browser->GetUrl()), "file:///tmp/ui.html");
	Browser->ExecuteJavascript(TEXT("window.a && window.a(1)"));
	Browser->ExecuteJavascript(TEXT("window.b && window.b('x')"));
	SendBrowserConsoleMessage(*Browser, TEXT("oops"), TEXT("ui.html"), 12, EWebBrowserConsoleLogSeverity::Error);
	Browser->LoadString(TEXT("<html></html>"), TEXT("about:orvaneai"));

	EXPECT_EQ(JournalTexts(TEXT("SWebBrowser::")), (TArray<FString>{ TEXT("SWebBrowser::Construct(https://www.google.com)"), TEXT("SWebBrowser::LoadURL(file:///tmp/ui.html)"),
		TEXT("SWebBrowser::ExecuteJavascript(window.a && window.a(1))"), TEXT("SWebBrowser::ExecuteJavascript(window.b && window.b('x'))"),
		TEXT("SWebBrowser::LoadString(about:orvaneai, 13)") }));
	EXPECT_EQ(Events, (TArray<FString>{ TEXT("loaded"), TEXT("console oops ui.html:12 5") }));
	EXPECT_EQ(Utf8(Browser->GetStandInLoadedContents()), "<html></html>");
}

TEST_F(FBrowserTest, PermanentBindingsSurviveNavigationAndThePageCallsThemByLowerCaseName)
{
	TSharedRef<SWebBrowser> Browser = MakeBrowser();
	UBrowserTestBridge* Bridge = NewObject<UBrowserTestBridge>();
	UBrowserTestBridge* Temporary = NewObject<UBrowserTestBridge>();
	Browser->BindUObject(TEXT("OrvaneAI"), Bridge, true);
	Browser->BindUObject(TEXT("temp"), Temporary, false);
	Browser->LoadURL(TEXT("file:///tmp/ui.html"));
	ASSERT_EQ(Browser->GetStandInBindings().Num(), 1);
	EXPECT_EQ(Utf8(Browser->GetStandInBindings()[0].Name), "orvaneai");
	EXPECT_FALSE(CallBoundFunction(*Browser, TEXT("temp"), TEXT("abort"), TEXT("[]")).bOk);

	FBoundCallResult Result = CallBoundFunction(*Browser, TEXT("orvaneai"), TEXT("describe"), TEXT("[\"hi\", 7, true, [\"x\", \"y\"], 1.5]"));
	ASSERT_TRUE(Result.bOk) << Utf8(Result.Error);
	EXPECT_EQ(Utf8(Result.ResultJson), "\"hi|7|yes|1.50|x,y\"");

	// Missing arguments keep their defaults; a wrong type calls nothing.
	Result = CallBoundFunction(*Browser, TEXT("orvaneai"), TEXT("Describe"), TEXT("[\"only\"]"));
	ASSERT_TRUE(Result.bOk);
	EXPECT_EQ(Utf8(Result.ResultJson), "\"only|0|no|0.00|\"");
	Bridge->LastCall.Reset();
	Result = CallBoundFunction(*Browser, TEXT("orvaneai"), TEXT("describe"), TEXT("[\"hi\", \"seven\"]"));
	EXPECT_FALSE(Result.bOk);
	EXPECT_EQ(Utf8(Result.Error), "argument 1 (Count): expected a number");
	EXPECT_TRUE(Bridge->LastCall.IsEmpty());

	Result = CallBoundFunction(*Browser, TEXT("orvaneai"), TEXT("listmodels"), TEXT(""));
	ASSERT_TRUE(Result.bOk);
	EXPECT_EQ(Utf8(Result.ResultJson), "[\"a\\\"b\",\"c\"]");
	Result = CallBoundFunction(*Browser, TEXT("orvaneai"), TEXT("abort"), TEXT("[]"));
	ASSERT_TRUE(Result.bOk);
	EXPECT_TRUE(Result.ResultJson.IsEmpty());
	EXPECT_EQ(Utf8(Bridge->LastCall), "abort");
	EXPECT_FALSE(CallBoundFunction(*Browser, TEXT("orvaneai"), TEXT("missing"), TEXT("[]")).bOk);

	Browser->UnbindUObject(TEXT("orvaneai"), Bridge);
	EXPECT_FALSE(CallBoundFunction(*Browser, TEXT("orvaneai"), TEXT("abort"), TEXT("[]")).bOk);
}
