<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="bg">
<context>
    <name>kassgate::AllowList</name>
    <message>
        <source>not an address or a range: %1</source>
        <translation>не е адрес или диапазон: %1</translation>
    </message>
</context>
<context>
    <name>kassgate::CAboutDlg</name>
    <message>
        <source>About Kassgate</source>
        <translation>За Kassgate</translation>
    </message>
    <message>
        <source>Kassgate, Version 1.0</source>
        <translation>Kassgate, версия 1.0</translation>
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
        <translation>няма</translation>
    </message>
    <message>
        <source>&amp;Start</source>
        <translation>&amp;Старт</translation>
    </message>
    <message>
        <source>S&amp;top</source>
        <translation>С&amp;топ</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>Из&amp;ход</translation>
    </message>
    <message>
        <source>ECR Server IP &amp;Port:</source>
        <translation>IP &amp;порт на сървъра за касови апарати:</translation>
    </message>
    <message>
        <source>QX700 Se&amp;rial Port:</source>
        <translation>Се&amp;риен порт на QX700:</translation>
    </message>
    <message>
        <source>QX700 &amp;Baud Rate:</source>
        <translation>Скорост (&amp;бод) на QX700:</translation>
    </message>
    <message>
        <source>Pass&amp;word:</source>
        <translation>П&amp;арола:</translation>
    </message>
    <message>
        <source>&amp;Log:</source>
        <translation>&amp;Журнал:</translation>
    </message>
    <message>
        <source>&amp;About Kassgate...</source>
        <translation>&amp;За Kassgate...</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>По&amp;мощ</translation>
    </message>
</context>
<context>
    <name>kassgate::CommandLine</name>
    <message>
        <source>--password-file: cannot read %1</source>
        <translation>--password-file: %1 не може да бъде прочетен</translation>
    </message>
    <message>
        <source>--password-file: the first line of %1 is empty</source>
        <translation>--password-file: първият ред на %1 е празен</translation>
    </message>
    <message>
        <source>Usage</source>
        <translation>Употреба</translation>
    </message>
    <message>
        <source>OPTIONS</source>
        <translation>ОПЦИИ</translation>
    </message>
    <message>
        <source>Needs</source>
        <translation>Изисква</translation>
    </message>
    <message>
        <source>Excludes</source>
        <translation>Изключва</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Опции</translation>
    </message>
    <message>
        <source>Print this help message and exit</source>
        <translation>Показва тази помощ и излиза</translation>
    </message>
    <message>
        <source>Run with --help for more information.</source>
        <translation>Стартирайте с --help за повече информация.</translation>
    </message>
    <message>
        <source>Kassgate, the ECR server: relays the programming tool&apos;s commands from TCP to
the cash register on a serial port. Shows its dialog unless --headless is given;
the values below are then the dialog&apos;s initial values.</source>
        <translation>Kassgate, сървърът за касови апарати: предава командите на програмата за
програмиране от TCP към касовия апарат на сериен порт. Показва своя прозорец,
освен ако е зададено --headless; стойностите по-долу са тогава началните му стойности.</translation>
    </message>
    <message>
        <source>Run without a window until SIGINT or SIGTERM; failures go to stderr</source>
        <translation>Работи без прозорец до SIGINT или SIGTERM; грешките отиват в stderr</translation>
    </message>
    <message>
        <source>TCP port to wait for the tool on</source>
        <translation>TCP порт, на който се чака програмата</translation>
    </message>
    <message>
        <source>ECR serial port: a number N (the N-th port, /dev/ttyS&lt;N-1&gt;) or a device path such as /dev/ttyUSB0</source>
        <translation>Сериен порт на касовия апарат: номер N (N-тият порт, /dev/ttyS&lt;N-1&gt;) или път до устройство, например /dev/ttyUSB0</translation>
    </message>
    <message>
        <source>Enter a serial port number or a device path.</source>
        <translation>Въведете номер на сериен порт или път до устройство.</translation>
    </message>
    <message>
        <source>ECR line speed: %1 (headless: any rate)</source>
        <translation>Скорост на линията към касовия апарат: %1 (с --headless: всяка скорост)</translation>
    </message>
    <message>
        <source>Enter the baud rate as a positive integer.</source>
        <translation>Въведете скоростта (бод) като цяло положително число.</translation>
    </message>
    <message>
        <source>Local address to listen on (default: all)</source>
        <translation>Локален адрес, на който се слуша (по подразбиране: всички)</translation>
    </message>
    <message>
        <source>Enter an IP address such as 127.0.0.1.</source>
        <translation>Въведете IP адрес, например 127.0.0.1.</translation>
    </message>
    <message>
        <source>Take connections only from these addresses and CIDR ranges, IPv4 and IPv6, separated by commas (192.168.1.0/24,10.0.0.5,fd00::/8); others are closed at once</source>
        <translation>Приема връзки само от тези адреси и CIDR диапазони, IPv4 и IPv6, разделени със запетаи (192.168.1.0/24,10.0.0.5,fd00::/8); другите се затварят веднага</translation>
    </message>
    <message>
        <source>Relay a tool&apos;s commands only after a COP_REQUEST with this text (Tillora&apos;s server password); a wrong or missing one, or a command before it, gets RESULT 8 and the connection is closed. Every user sees it in the process list: prefer --password-file or %1</source>
        <translation>Предава командите на програмата само след COP_REQUEST с този текст (паролата за сървъра в Tillora); грешна или липсваща парола, или команда преди нея, получава RESULT 8 и връзката се затваря. Всеки потребител я вижда в списъка на процесите: предпочитайте --password-file или %1</translation>
    </message>
    <message>
        <source>Read the password from the first line of FILE (keep it readable by the server&apos;s user alone)</source>
        <translation>Чете паролата от първия ред на FILE (нека само потребителят на сървъра може да го чете)</translation>
    </message>
    <message>
        <source>Log connections and relayed commands to FILE (&quot;-&quot;: standard error); at 1 MiB it becomes FILE.1 and FILE starts again</source>
        <translation>Записва връзките и предадените команди в журнала FILE (&quot;-&quot;: стандартната грешка); при 1 MiB той става FILE.1 и FILE започва отначало</translation>
    </message>
    <message>
        <source>Log the bytes of each frame in hex too</source>
        <translation>Записва в журнала и байтовете на всеки кадър в шестнадесетичен вид</translation>
    </message>
    <message>
        <source>List the machine&apos;s serial ports (device, description, manufacturer, USB vendor:product) and exit</source>
        <translation>Показва серийните портове на машината (устройство, описание, производител, USB vendor:product) и излиза</translation>
    </message>
    <message>
        <source>Try PORT, or each serial port, at every baud rate with a harmless table read; tell where a register answers and exit</source>
        <translation>Пробва PORT, или всеки сериен порт, на всяка скорост с безобидно четене на таблица; казва къде отговаря касов апарат и излиза</translation>
    </message>
    <message>
        <source>Serve a simulated ECR on a pseudo-terminal instead of a serial port: the whole system on one machine</source>
        <translation>Обслужва симулиран касов апарат на псевдотерминал вместо на сериен порт: цялата система на една машина</translation>
    </message>
    <message>
        <source>Start the simulated ECR as after a factory reset (empty lists, factory settings)</source>
        <translation>Стартира симулирания касов апарат като след фабрично нулиране (празни списъци, фабрични настройки)</translation>
    </message>
    <message>
        <source>Seed of the simulated ECR</source>
        <translation>Начална стойност (seed) на симулирания касов апарат</translation>
    </message>
    <message>
        <source>--allow: the list names no address, so it would let every address in; name the addresses, or leave --allow out</source>
        <translation>--allow: списъкът не съдържа адрес, така че би пропуснал всеки адрес; посочете адресите или махнете --allow</translation>
    </message>
    <message>
        <source>--baud: the dialog offers %1; other rates need --headless</source>
        <translation>--baud: прозорецът предлага %1; другите скорости изискват --headless</translation>
    </message>
</context>
<context>
    <name>kassgate::KassgateApp</name>
    <message>
        <source>Cannot start the simulated ECR: %1</source>
        <translation>Симулираният касов апарат не може да бъде стартиран: %1</translation>
    </message>
</context>
<context>
    <name>kassgate::PortCommands</name>
    <message>
        <source>a register answers at %1 baud</source>
        <translation>касов апарат отговаря на %1 бод</translation>
    </message>
    <message>
        <source>no register answers at %1 to %2 baud</source>
        <translation>никакъв касов апарат не отговаря на %1 до %2 бод</translation>
    </message>
    <message>
        <source>cannot be opened (missing, or in use by another program)</source>
        <translation>не може да бъде отворен (липсва или се използва от друга програма)</translation>
    </message>
    <message>
        <source>No serial ports found.</source>
        <translation>Не са намерени серийни портове.</translation>
    </message>
</context>
<context>
    <name>kassgate::RelayServer</name>
    <message>
        <source>Cannot Accept Tillora Connection</source>
        <translation>Връзката с Tillora не може да бъде приета</translation>
    </message>
    <message>
        <source>Could not Recieve from Tillora</source>
        <translation>Не може да се получи от Tillora</translation>
    </message>
</context>
<context>
    <name>kassgate::ServerRunner</name>
    <message>
        <source>Cannot open the log file %1: %2</source>
        <translation>Журналът %1 не може да бъде отворен: %2</translation>
    </message>
    <message>
        <source>Unable to Listen on Tillora port,please try another port</source>
        <translation>Сървърът не може да слуша на порта за Tillora, моля, опитайте друг порт</translation>
    </message>
    <message>
        <source>Серийния порт не може да бъде отворен</source>
        <translation>Серийният порт не може да бъде отворен</translation>
    </message>
</context>
<context>
    <name>kassgate::ServerSettings</name>
    <message>
        <source>Enter a positive integer.</source>
        <translation>Въведете цяло положително число.</translation>
    </message>
    <message>
        <source>Enter a TCP port number from 1 to 65535.</source>
        <translation>Въведете номер на TCP порт от 1 до 65535.</translation>
    </message>
    <message>
        <source>The password holds a character that Windows-1251 cannot hold.</source>
        <translation>Паролата съдържа знак, който Windows-1251 не може да съдържа.</translation>
    </message>
</context>
</TS>
