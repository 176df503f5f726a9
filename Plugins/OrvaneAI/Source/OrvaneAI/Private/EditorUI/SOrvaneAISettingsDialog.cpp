/*
 * Lets the user enter and remove the providers' API keys and applies each change to the running
 * configuration. Every provider is a small record of callbacks that tie a configuration field to
 * its store functions and environment variable, so the row code needs no provider-specific
 * branches. Construct fills the provider list and then builds one row per entry; the buttons refer
 * to their row by index. Save and Clear act through the callbacks and then read the status back
 * from the module's configuration.
 */
#include "EditorUI/SOrvaneAISettingsDialog.h"

#include "HAL/PlatformMisc.h"
#include "EditorUI/OrvaneAIDialogWindows.h"
#include "Persistence/OrvaneAIKeyStore.h"
#include "Module/OrvaneAIModule.h"
#include "Styling/AppStyle.h"
#include "Styling/CoreStyle.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SScrollBox.h"
#include "Widgets/Layout/SSeparator.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

namespace
{
	const FLinearColor ConfiguredColor(0.4f, 0.8f, 0.4f, 1.0f);
	const FLinearColor FailedColor(0.9f, 0.4f, 0.4f, 1.0f);

	/** Copy, change one key, assign back: a run under way keeps its own copy. "settings.json" never holds keys. */
	void ApplyKeyToConfig(FString FOrvaneAIAgentConfig::*Field, const FString& Value)
	{
		FOrvaneAIModule& Module = FOrvaneAIModule::Get();
		FOrvaneAIAgentConfig Config(Module.GetConfig());
		// The member pointer selects which key to replace, so one function serves all providers
		// and the other settings are carried over unchanged.
		Config.*Field = Value;
		Module.SetConfig(Config);
	}

	// The callbacks capture the field pointer and the store functions by value, so a provider can
	// be copied and used after this call has returned.
	SOrvaneAISettingsDialog::FKeyProvider MakeProvider(const TCHAR* Label, const TCHAR* EnvVarName, FString FOrvaneAIAgentConfig::*Field,
		bool (*Save)(const FString&), bool (*Clear)())
	{
		SOrvaneAISettingsDialog::FKeyProvider Provider;
		Provider.Label = FText::FromString(Label);
		Provider.EnvVarName = EnvVarName;
		// Reads the module's configuration at each call, so a key that came from elsewhere, such
		// as the environment, counts as configured too.
		Provider.HasKey = [Field] { return !(FOrvaneAIModule::Get().GetConfig().*Field).IsEmpty(); };
		Provider.SaveKey = [Field, Save](const FString& Key)
		{
			// The store comes first: if it fails, the configuration keeps its previous key, and
			// what runs does not drift from what is saved.
			const bool bSaved = Save(Key);
			if (bSaved) { ApplyKeyToConfig(Field, Key); }
			return bSaved;
		};
		const FString VariableName(EnvVarName);
		Provider.ClearKey = [Field, Clear, VariableName]
		{
			Clear();
			// An unset variable yields an empty string, so the row then reads "not set". With the
			// variable set, the row still reads "configured" after Clear, because its value is now
			// the key in use.
			ApplyKeyToConfig(Field, FPlatformMisc::GetEnvironmentVariable(*VariableName));
		};
		return Provider;
	}

	FSlateFontInfo Font(const char* Face, int32 Size) { return FCoreStyle::GetDefaultFontStyle(Face, Size); }
}

// Each entry must name the field and the store functions of the same provider: all share the same
// types, so a mix-up would compile and put a key in the wrong place. A further entry here gets its
// row without other changes in the dialog.
TArray<SOrvaneAISettingsDialog::FKeyProvider> SOrvaneAISettingsDialog::GetKeyProviders()
{
	return {
		MakeProvider(TEXT("Anthropic"), TEXT("ANTHROPIC_API_KEY"), &FOrvaneAIAgentConfig::AnthropicApiKey, &OrvaneAIKeyStore::SaveAnthropicKey, &OrvaneAIKeyStore::ClearAnthropicKey),
		MakeProvider(TEXT("OpenAI / Codex Proxy"), TEXT("OPENAI_API_KEY"), &FOrvaneAIAgentConfig::OpenAIApiKey, &OrvaneAIKeyStore::SaveOpenAIKey, &OrvaneAIKeyStore::ClearOpenAIKey),
		MakeProvider(TEXT("MiniMax"), TEXT("MINIMAX_API_KEY"), &FOrvaneAIAgentConfig::MinimaxApiKey, &OrvaneAIKeyStore::SaveMinimaxKey, &OrvaneAIKeyStore::ClearMinimaxKey),
	};
}

void SOrvaneAISettingsDialog::OpenAsWindow()
{
	OrvaneAIDialogWindows::Open(TEXT("Orvane Settings"), FVector2D(480.0, 320.0), SNew(SOrvaneAISettingsDialog));
}

void SOrvaneAISettingsDialog::Construct(const FArguments& InArgs)
{
	// Filled before any row is built and left unchanged in size and order afterwards, because the
	// handlers find their provider by index.
	Providers = GetKeyProviders();
	const TSharedRef<SVerticalBox> Rows = SNew(SVerticalBox);
	for (int32 Index = 0; Index < Providers.Num(); ++Index)
	{
		Rows->AddSlot().AutoHeight().Padding(0.0f, 4.0f, 0.0f, 4.0f)[BuildKeyRow(Index)];
	}

	ChildSlot
	[
		SNew(SBorder)
		.BorderImage(FAppStyle::GetBrush(TEXT("ToolPanel.GroupBorder")))
		.Padding(14.0f)
		[
			SNew(SScrollBox)
			+ SScrollBox::Slot()
			[
				SNew(SVerticalBox)
				+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 0.0f, 0.0f, 2.0f)
				[SNew(STextBlock).Text(FText::FromString(TEXT("API Keys"))).Font(Font("Bold", 12))]
				+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 0.0f, 0.0f, 6.0f)
				[
					SNew(STextBlock)
					.Text(FText::FromString(TEXT("Stored encrypted on this machine. The matching provider is chosen by the selected model.")))
					.Font(Font("Italic", 8))
					.ColorAndOpacity(FSlateColor::UseSubduedForeground())
				]
				+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 0.0f, 0.0f, 6.0f)[SNew(SSeparator)]
				+ SVerticalBox::Slot().AutoHeight()[Rows]
				+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 12.0f, 0.0f, 0.0f).HAlign(HAlign_Right)
				[
					SNew(SButton)
					.Text(FText::FromString(TEXT("Close")))
					.OnClicked_Lambda([this] { CloseHostingWindow(); return FReply::Handled(); })
				]
			]
		]
	];
}

TSharedRef<SWidget> SOrvaneAISettingsDialog::BuildKeyRow(int32 Index)
{
	// Taken by non-const reference because SAssignNew below writes the row's status text and input
	// box into the provider, where the click handlers look for them.
	FKeyProvider& Provider = Providers[Index];
	const bool bConfigured = Provider.HasKey();
	const FText Hint = FText::FromString(FString::Printf(TEXT("Enter %s key (or set %s)"), *Provider.Label.ToString(), *Provider.EnvVarName));
	return SNew(SVerticalBox)
		+ SVerticalBox::Slot().AutoHeight()
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot().AutoWidth().VAlign(VAlign_Center)[SNew(STextBlock).Text(Provider.Label).Font(Font("Bold", 10))]
			+ SHorizontalBox::Slot().FillWidth(1.0f).HAlign(HAlign_Right).VAlign(VAlign_Center)
			[
				SAssignNew(Provider.StatusText, STextBlock)
				.Text(FText::FromString(bConfigured ? TEXT("configured") : TEXT("not set")))
				.Font(Font("Regular", 8))
				.ColorAndOpacity(bConfigured ? FSlateColor(ConfiguredColor) : FSlateColor::UseSubduedForeground())
			]
		]
		+ SVerticalBox::Slot().AutoHeight().Padding(0.0f, 3.0f, 0.0f, 0.0f)
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Center)
			[
				SAssignNew(Provider.KeyInput, SEditableTextBox)
				.IsPassword(true)
				.HintText(Hint)
				.OnTextCommitted_Lambda([this, Index](const FText&, ETextCommit::Type CommitType)
				{
					// A text box also commits when it loses focus. Without this test, a click on
					// Clear after typing would first save the half-finished key.
					if (CommitType == ETextCommit::OnEnter) { OnSaveClicked(Index); }
				})
			]
			+ SHorizontalBox::Slot().AutoWidth().Padding(6.0f, 0.0f, 0.0f, 0.0f)
			[SNew(SButton).Text(FText::FromString(TEXT("Save"))).OnClicked(this, &SOrvaneAISettingsDialog::OnSaveClicked, Index)]
			+ SHorizontalBox::Slot().AutoWidth().Padding(6.0f, 0.0f, 0.0f, 0.0f)
			[SNew(SButton).Text(FText::FromString(TEXT("Clear"))).OnClicked(this, &SOrvaneAISettingsDialog::OnClearClicked, Index)]
		];
}

void SOrvaneAISettingsDialog::RefreshStatus(int32 Index)
{
	const FKeyProvider& Provider = Providers[Index];
	if (!Provider.StatusText.IsValid()) { return; }
	// Asked again and not passed in, so the label shows what the configuration holds now,
	// whichever action led here.
	const bool bConfigured = Provider.HasKey();
	Provider.StatusText->SetText(FText::FromString(bConfigured ? TEXT("configured") : TEXT("not set")));
	Provider.StatusText->SetColorAndOpacity(bConfigured ? FSlateColor(ConfiguredColor) : FSlateColor::UseSubduedForeground());
}

FReply SOrvaneAISettingsDialog::OnSaveClicked(int32 Index)
{
	const FKeyProvider& Provider = Providers[Index];
	if (!Provider.KeyInput.IsValid()) { return FReply::Handled(); }
	// Copied keys often bring blanks or a line break along, which would otherwise become part of
	// the stored key.
	const FString Key = Provider.KeyInput->GetText().ToString().TrimStartAndEnd();
	// An empty box changes nothing, so Save cannot erase a key by accident; removal goes through
	// Clear.
	if (Key.IsEmpty()) { return FReply::Handled(); }
	// On success the box is emptied, so the key does not linger in the window. On failure the
	// typed text stays for another try, and "save failed" stands until a later Save succeeds or
	// Clear is pressed.
	if (Provider.SaveKey(Key))
	{
		Provider.KeyInput->SetText(FText::GetEmpty());
		RefreshStatus(Index);
	}
	else if (Provider.StatusText.IsValid())
	{
		Provider.StatusText->SetText(FText::FromString(TEXT("save failed")));
		Provider.StatusText->SetColorAndOpacity(FSlateColor(FailedColor));
	}
	return FReply::Handled();
}

FReply SOrvaneAISettingsDialog::OnClearClicked(int32 Index)
{
	const FKeyProvider& Provider = Providers[Index];
	// Runs before the status refresh, which reads the configuration that this call changes. Text
	// typed but not saved is discarded as well.
	Provider.ClearKey();
	if (Provider.KeyInput.IsValid()) { Provider.KeyInput->SetText(FText::GetEmpty()); }
	RefreshStatus(Index);
	return FReply::Handled();
}

void SOrvaneAISettingsDialog::CloseHostingWindow()
{
	// The dialog keeps no handle to its window; it passes itself so that the window around it can
	// be found and closed.
	OrvaneAIDialogWindows::CloseWindowOf(AsShared());
}
