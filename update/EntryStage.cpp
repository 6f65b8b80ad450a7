/*
 * Picks the decoder by whether the form names a base; basePath is used only for a patch. The form
 * is deleted after decoding, since both decoders read it.
 */
#include "EntryStage.h"

#include "CFile.h"

FormResult StageForm(const OfferedForm& form, const CString& formPath, const CString& basePath,
                     const FileDigest& wanted, const CString& stagedPath)
{
    const FormResult result = form.base ? ApplyPatch(formPath, basePath, wanted, stagedPath)
                                        : DecompressFile(formPath, wanted, stagedPath);
    CFile::Remove(formPath);
    return result;
}
