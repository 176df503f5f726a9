// The project context file at the project root ("ORVANE.md", "AGENTS.md", ...), which the agent puts into its
// system prompt, and the rule files of other AI coding tools that can be imported into it. Game thread only.
//
// Targets are written through a temporary file and a rename, so a failed write leaves the user's file as it
// was; a target that exists but cannot be read, or that is a link, is never written. A source or a context file
// that is a symbolic link resolving outside the project folder is never imported or loaded. The agent loads the
// context file under the same per-file cap as an import reads rule files.
#pragma once

#include "CoreMinimal.h"

class FOrvaneAIProjectContext
{
public:
	struct FScanResult
	{
		/** The first context file name that exists at the root; empty when none. */
		FString ContextFile;
		/** Ids of the existing single sources and of the rule folders that count, in table order. */
		TArray<FString> Importable;
	};

	struct FDetectedSource
	{
		FString Id;
		FString Label;
		bool bIsDir = false;
	};

	struct FInitResult
	{
		/** 0 exists, 1 imported, 2 created, 3 failed. */
		uint8 Status = 3;
		FString TargetPath;
		TArray<FString> ImportedFrom;
		FString Message;
	};

	/** Size bounds of one import: each rule file, and all imported rule text together. What does not fit is named. */
	struct FImportBudget
	{
		static constexpr int64 MaxFileBytes = 256 * 1024;
		static constexpr int64 MaxTotalBytes = 1024 * 1024;
		int64 RemainingBytes = MaxTotalBytes;
		/** Project-relative paths of the rule files left out for their size. */
		TArray<FString> Skipped;
	};

	static FScanResult ScanProjectRoot(const FString& ProjectRoot);
	/**
	 * The context file the agent puts into its system prompt: the first of the chain that can be read within
	 * FImportBudget::MaxFileBytes (a larger one is skipped with a warning, and so is a link that leads outside the
	 * project). False when there is none.
	 */
	static bool LoadContextFile(const FString& ProjectRoot, FString& OutFileName, FString& OutText);
	static FString FindExistingTarget(const FString& ProjectRoot);
	static TArray<FDetectedSource> DetectSources(const FString& ProjectRoot);
	static FInitResult InitProjectContext(const FString& ProjectRoot);
	static FInitResult ImportSelected(const FString& ProjectRoot, const TArray<FString>& SelectedIds);
	static FString BuildTemplate();

	static FString InitResultToJson(const FInitResult& Result);
	static FString SourcesToJson(const TArray<FDetectedSource>& Sources, const FString& ExistingTarget, bool bOnboardingDismissed);
	static FString StatusToJson(const FScanResult& Scan, bool bOnboardingDismissed);

	static bool TryImportSingleFile(const FString& ProjectRoot, const FString& RelativePath, const FString& Label, FImportBudget& Budget, FString& OutBlock);
	static bool TryImportRulesDir(const FString& ProjectRoot, const FString& RelativeDir, const FString& Label, FImportBudget& Budget, FString& OutBlock);
};
