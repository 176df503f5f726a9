// The API-key window: one row per model provider with its status, a password box, Save and Clear. Keys are
// stored encrypted in the key store and take effect in the module's configuration at once. Game thread only.
#pragma once

#include "CoreMinimal.h"
#include "Input/Reply.h"
#include "Widgets/SCompoundWidget.h"

class SEditableTextBox;
class STextBlock;

class SOrvaneAISettingsDialog : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SOrvaneAISettingsDialog) {}
	SLATE_END_ARGS()

	struct FKeyProvider
	{
		FText Label;
		FString EnvVarName;
		/** The module's configuration holds a non-empty key of this provider. */
		TFunction<bool()> HasKey;
		/** Stores the key; on success it becomes the configuration's key. Returns the store's answer. */
		TFunction<bool(const FString&)> SaveKey;
		/** Deletes the stored key; the configuration falls back to the environment variable. */
		TFunction<void()> ClearKey;
		TSharedPtr<SEditableTextBox> KeyInput;
		TSharedPtr<STextBlock> StatusText;
	};

	/** Opens a new, non-modal window each call. */
	static void OpenAsWindow();
	/** The three rows: Anthropic, OpenAI / Codex Proxy, MiniMax. */
	static TArray<FKeyProvider> GetKeyProviders();

	~SOrvaneAISettingsDialog() override = default;
	void Construct(const FArguments& InArgs);

	FReply OnSaveClicked(int32 Index);
	FReply OnClearClicked(int32 Index);

	/** Read by tests: the rows with their widgets. */
	const TArray<FKeyProvider>& GetProviders() const { return Providers; }

private:
	TSharedRef<SWidget> BuildKeyRow(int32 Index);
	void RefreshStatus(int32 Index);
	void CloseHostingWindow();

	TArray<FKeyProvider> Providers;
};
