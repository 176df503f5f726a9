// TCommands<T>: a command set made once by Register (which calls RegisterCommands) and reachable through Get.
// Register and Unregister are journaled ("TCommands::Register" / "TCommands::Unregister" with the context name).
#pragma once

#include "CoreMinimal.h"
#include "Framework/Commands/UICommandInfo.h"
#include "Framework/Commands/InputChord.h"
#include "Framework/Commands/UIAction.h"

namespace UE::Slate::Private
{
	SLATE_API void RecordCommandSet(const TCHAR* Call, const FBindingContext& Context);
}

// The command set passes itself as CommandContextType, so each set gets its own static Instance.
// Register must run before Get, and a second Register while one exists does nothing.
template <typename CommandContextType>
class TCommands : public FBindingContext
{
public:
	static void Register()
	{
		if (!Instance.IsValid())
		{
			// Instance is assigned before RegisterCommands runs, so the context is already owned
			// by a shared pointer, and can hand out shared references to itself, while its
			// commands are being made.
			Instance = MakeShareable(new CommandContextType());
			UE::Slate::Private::RecordCommandSet(TEXT("TCommands::Register"), *Instance);
			Instance->RegisterCommands();
		}
	}

	static void Unregister()
	{
		if (Instance.IsValid())
		{
			// Recorded before the reset, since the call reads the context from the live instance.
			UE::Slate::Private::RecordCommandSet(TEXT("TCommands::Unregister"), *Instance);
			Instance.Reset();
		}
	}

	static const CommandContextType& Get()
	{
		check(Instance.IsValid());
		return *Instance;
	}

	static bool IsRegistered() { return Instance.IsValid(); }

	virtual void RegisterCommands() = 0;

protected:
	TCommands(const FName InContextName, const FText& InContextDesc, const FName InContextParent, const FName InStyleSetName)
		: FBindingContext(InContextName, InContextDesc, InContextParent, InStyleSetName) {}

	inline static TSharedPtr<CommandContextType> Instance;
};
