// UEditorEngine: the editor object behind GEditor. The stand-in holds the transaction buffer and a journal of
// editor sounds; the engine's UEngine base class sits between it and UObject in the real editor.
#pragma once

#include "CoreUObject.h"
#include "Editor/TransBuffer.h"
#include "Subsystems/EditorSubsystem.h"

class USoundBase;

class UNREALED_API UEditorEngine : public UObject
{
	DECLARE_CLASS(UEditorEngine, UObject, CLASS_Transient | CLASS_Config, CASTCLASS_None, TEXT("/Script/UnrealEd"), UNREALED_API)
public:
	UEditorEngine() = default;

	/** The undo buffer (made with the editor). */
	UTransactor* Trans = nullptr;

	int32 BeginTransaction(const TCHAR* TransactionContext, const FText& Description, UObject* PrimaryObject);
	int32 BeginTransaction(const FText& Description) { return BeginTransaction(nullptr, Description, nullptr); }
	int32 EndTransaction();
	void CancelTransaction(int32 Index);
	void ResetTransaction(const FText& Reason);
	bool UndoTransaction(bool bCanRedo = true);
	bool RedoTransaction();
	bool IsTransactionActive() const { return Trans && Trans->IsActive(); }

	/** Recorded in StandInSoundJournal, not played (there is no audio headless). */
	void PlayEditorSound(const FString& SoundAssetName);
	void PlayEditorSound(USoundBase* InSound) {}

	/** The editor subsystem of a class, made on first request. */
	template <typename TSubsystemClass>
	TSubsystemClass* GetEditorSubsystem() { return (TSubsystemClass*)GetEditorSubsystemBase(TSubsystemClass::StaticClass()); }
	UEditorSubsystem* GetEditorSubsystemBase(UClass* SubsystemClass);

	TArray<FString> StandInSoundJournal;

private:
	TMap<UClass*, UEditorSubsystem*> Subsystems;
};
