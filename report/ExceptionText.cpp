/*
 * Gives a caught exception's text: ESQLite3's full text, any other std::exception's what(),
 * otherwise "Unknown error", also for a null pointer.
 */
#include "report/ESQLite3.h"

QString ExceptionText(std::exception_ptr error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ESQLite3 &e) {
        return e.text();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}
