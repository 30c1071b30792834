<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="uk">
<context>
    <name>kassgate::AllowList</name>
    <message>
        <source>not an address or a range: %1</source>
        <translation>не адреса і не діапазон: %1</translation>
    </message>
</context>
<context>
    <name>kassgate::CAboutDlg</name>
    <message>
        <source>About Kassgate</source>
        <translation>Про Kassgate</translation>
    </message>
    <message>
        <source>Kassgate, Version 1.0</source>
        <translation>Kassgate, версія 1.0</translation>
    </message>
</context>
<context>
    <name>kassgate::CKassgateDlg</name>
    <message>
        <source>Kassgate</source>
        <translation>Kassgate</translation>
    </message>
    <message>
        <source>none</source>
        <translation>немає</translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <translation>&amp;Запуск</translation>
    </message>
    <message>
        <source>S&amp;top</source>
        <translation>С&amp;топ</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>Ви&amp;хід</translation>
    </message>
    <message>
        <source>ECR Server IP &amp;Port:</source>
        <translation>IP-&amp;порт сервера касових апаратів:</translation>
    </message>
    <message>
        <source>QX700 Se&amp;rial Port:</source>
        <translation>Послідовний по&amp;рт QX700:</translation>
    </message>
    <message>
        <source>QX700 &amp;Baud Rate:</source>
        <translation>Ш&amp;видкість QX700 (бод):</translation>
    </message>
    <message>
        <source>Pass&amp;word:</source>
        <translation>П&amp;ароль:</translation>
    </message>
    <message>
        <source>&amp;Log:</source>
        <translation>&amp;Журнал:</translation>
    </message>
    <message>
        <source>&amp;About Kassgate...</source>
        <translation>&amp;Про Kassgate...</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Довідка</translation>
    </message>
</context>
<context>
    <name>kassgate::CommandLine</name>
    <message>
        <source>--password-file: cannot read %1</source>
        <translation>--password-file: не вдається прочитати %1</translation>
    </message>
    <message>
        <source>--password-file: the first line of %1 is empty</source>
        <translation>--password-file: перший рядок %1 порожній</translation>
    </message>
    <message>
        <source>Usage</source>
        <translation>Використання</translation>
    </message>
    <message>
        <source>OPTIONS</source>
        <translation>ПАРАМЕТРИ</translation>
    </message>
    <message>
        <source>Needs</source>
        <translation>Потребує</translation>
    </message>
    <message>
        <source>Excludes</source>
        <translation>Виключає</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Параметри</translation>
    </message>
    <message>
        <source>Print this help message and exit</source>
        <translation>Показати цю довідку й вийти</translation>
    </message>
    <message>
        <source>Run with --help for more information.</source>
        <translation>Запустіть із --help, щоб дізнатися більше.</translation>
    </message>
    <message>
        <source>Kassgate, the ECR server: relays the programming tool&apos;s commands from TCP to
the cash register on a serial port. Shows its dialog unless --headless is given;
the values below are then the dialog&apos;s initial values.</source>
        <translation>Kassgate, сервер касових апаратів: передає команди програми програмування
з TCP на касовий апарат на послідовному порту. Показує своє вікно, якщо не задано
--headless; значення нижче тоді стають початковими значеннями вікна.</translation>
    </message>
    <message>
        <source>Run without a window until SIGINT or SIGTERM; failures go to stderr</source>
        <translation>Працювати без вікна до SIGINT або SIGTERM; помилки виводяться в stderr</translation>
    </message>
    <message>
        <source>TCP port to wait for the tool on</source>
        <translation>TCP-порт, на якому чекати програму</translation>
    </message>
    <message>
        <source>ECR serial port: a number N (the N-th port, /dev/ttyS&lt;N-1&gt;) or a device path such as /dev/ttyUSB0</source>
        <translation>Послідовний порт касового апарата: номер N (N-й порт, /dev/ttyS&lt;N-1&gt;) або шлях до пристрою, наприклад /dev/ttyUSB0</translation>
    </message>
    <message>
        <source>Enter a serial port number or a device path.</source>
        <translation>Введіть номер послідовного порту або шлях до пристрою.</translation>
    </message>
    <message>
        <source>ECR line speed: %1 (headless: any rate)</source>
        <translation>Швидкість лінії касового апарата: %1 (з --headless: будь-яка швидкість)</translation>
    </message>
    <message>
        <source>Enter the baud rate as a positive integer.</source>
        <translation>Введіть швидкість (бод) цілим додатним числом.</translation>
    </message>
    <message>
        <source>Local address to listen on (default: all)</source>
        <translation>Локальна адреса для прослуховування (типово: усі)</translation>
    </message>
    <message>
        <source>Enter an IP address such as 127.0.0.1.</source>
        <translation>Введіть IP-адресу, наприклад 127.0.0.1.</translation>
    </message>
    <message>
        <source>Take connections only from these addresses and CIDR ranges, IPv4 and IPv6, separated by commas (192.168.1.0/24,10.0.0.5,fd00::/8); others are closed at once</source>
        <translation>Приймати з&apos;єднання лише з цих адрес і CIDR-діапазонів, IPv4 та IPv6, через кому (192.168.1.0/24,10.0.0.5,fd00::/8); решта одразу закриваються</translation>
    </message>
    <message>
        <source>Relay a tool&apos;s commands only after a COP_REQUEST with this text (Tillora&apos;s server password); a wrong or missing one, or a command before it, gets RESULT 8 and the connection is closed. Every user sees it in the process list: prefer --password-file or %1</source>
        <translation>Передавати команди програми лише після COP_REQUEST із цим текстом (пароль сервера в Tillora); хибний чи відсутній пароль, або команда до нього, отримує RESULT 8, і з&apos;єднання закривається. Його бачить кожен користувач у списку процесів: краще --password-file або %1</translation>
    </message>
    <message>
        <source>Read the password from the first line of FILE (keep it readable by the server&apos;s user alone)</source>
        <translation>Читати пароль із першого рядка FILE (нехай його може читати лише користувач сервера)</translation>
    </message>
    <message>
        <source>Log connections and relayed commands to FILE (&quot;-&quot;: standard error); at 1 MiB it becomes FILE.1 and FILE starts again</source>
        <translation>Записувати з&apos;єднання й передані команди до журналу FILE (&quot;-&quot;: стандартний потік помилок); при 1 MiB він стає FILE.1, і FILE починається знову</translation>
    </message>
    <message>
        <source>Log the bytes of each frame in hex too</source>
        <translation>Записувати до журналу й байти кожного кадру в шістнадцятковому вигляді</translation>
    </message>
    <message>
        <source>List the machine&apos;s serial ports (device, description, manufacturer, USB vendor:product) and exit</source>
        <translation>Показати послідовні порти машини (пристрій, опис, виробник, USB vendor:product) і вийти</translation>
    </message>
    <message>
        <source>Try PORT, or each serial port, at every baud rate with a harmless table read; tell where a register answers and exit</source>
        <translation>Перевірити PORT, або кожен послідовний порт, на кожній швидкості нешкідливим читанням таблиці; повідомити, де відповідає касовий апарат, і вийти</translation>
    </message>
    <message>
        <source>Serve a simulated ECR on a pseudo-terminal instead of a serial port: the whole system on one machine</source>
        <translation>Обслуговувати імітований касовий апарат на псевдотерміналі замість послідовного порту: уся система на одній машині</translation>
    </message>
    <message>
        <source>Start the simulated ECR as after a factory reset (empty lists, factory settings)</source>
        <translation>Запустити імітований касовий апарат як після скидання до заводських налаштувань (порожні списки, заводські налаштування)</translation>
    </message>
    <message>
        <source>Seed of the simulated ECR</source>
        <translation>Початкове значення (seed) імітованого касового апарата</translation>
    </message>
    <message>
        <source>--allow: the list names no address, so it would let every address in; name the addresses, or leave --allow out</source>
        <translation>--allow: список не називає жодної адреси, тож пропустив би будь-яку адресу; вкажіть адреси або приберіть --allow</translation>
    </message>
    <message>
        <source>--baud: the dialog offers %1; other rates need --headless</source>
        <translation>--baud: вікно пропонує %1; інші швидкості потребують --headless</translation>
    </message>
</context>
<context>
    <name>kassgate::KassgateApp</name>
    <message>
        <source>Cannot start the simulated ECR: %1</source>
        <translation>Не вдається запустити імітований касовий апарат: %1</translation>
    </message>
</context>
<context>
    <name>kassgate::PortCommands</name>
    <message>
        <source>a register answers at %1 baud</source>
        <translation>касовий апарат відповідає на %1 бод</translation>
    </message>
    <message>
        <source>no register answers at %1 to %2 baud</source>
        <translation>жоден касовий апарат не відповідає на %1–%2 бод</translation>
    </message>
    <message>
        <source>cannot be opened (missing, or in use by another program)</source>
        <translation>не вдається відкрити (відсутній або зайнятий іншою програмою)</translation>
    </message>
    <message>
        <source>No serial ports found.</source>
        <translation>Послідовних портів не знайдено.</translation>
    </message>
</context>
<context>
    <name>kassgate::RelayServer</name>
    <message>
        <source>Cannot Accept Tillora Connection</source>
        <translation>Не вдається прийняти з&apos;єднання Tillora</translation>
    </message>
    <message>
        <source>Could not Recieve from Tillora</source>
        <translation>Не вдалося отримати дані від Tillora</translation>
    </message>
</context>
<context>
    <name>kassgate::ServerRunner</name>
    <message>
        <source>Cannot open the log file %1: %2</source>
        <translation>Не вдається відкрити журнал %1: %2</translation>
    </message>
    <message>
        <source>Unable to Listen on Tillora port,please try another port</source>
        <translation>Не вдається слухати порт Tillora, спробуйте інший порт</translation>
    </message>
    <message>
        <source>Серийния порт не може да бъде отворен</source>
        <translation>Послідовний порт не вдається відкрити</translation>
    </message>
</context>
<context>
    <name>kassgate::ServerSettings</name>
    <message>
        <source>Enter a positive integer.</source>
        <translation>Введіть ціле додатне число.</translation>
    </message>
    <message>
        <source>Enter a TCP port number from 1 to 65535.</source>
        <translation>Введіть номер TCP-порту від 1 до 65535.</translation>
    </message>
    <message>
        <source>The password holds a character that Windows-1251 cannot hold.</source>
        <translation>Пароль містить символ, якого немає в Windows-1251.</translation>
    </message>
</context>
</TS>
