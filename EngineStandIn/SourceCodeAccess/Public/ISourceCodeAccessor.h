// ISourceCodeAccessor: an application that opens source files (an IDE or text editor), registered as the modular
// feature "SourceCodeAccessor". The stand-in registers none of its own; tests register theirs.
#pragma once

#include "CoreMinimal.h"
#include "Features/IModularFeature.h"

class ISourceCodeAccessor : public IModularFeature
{
public:
	virtual ~ISourceCodeAccessor() = default;

	virtual void RefreshAvailability() {}
	virtual bool CanAccessSourceCode() const = 0;
	virtual FName GetFName() const = 0;
	virtual FText GetNameText() const = 0;
	virtual FText GetDescriptionText() const = 0;
	virtual bool OpenSolution() = 0;
	virtual bool OpenSolutionAtPath(const FString& InSolutionPath) = 0;
	virtual bool DoesSolutionExist() const = 0;
	virtual bool OpenFileAtLine(const FString& FullPath, int32 LineNumber, int32 ColumnNumber = 0) = 0;
	virtual bool OpenSourceFiles(const TArray<FString>& AbsoluteSourcePaths) = 0;
	virtual bool AddSourceFiles(const TArray<FString>& AbsoluteSourcePaths, const TArray<FString>& AvailableModules) = 0;
	virtual bool SaveAllOpenDocuments() const = 0;
	virtual void Tick(const float DeltaTime) = 0;
};
